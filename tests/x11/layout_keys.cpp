/*
 * Finds keys by their place name in the server's XKB map, presses them through XTest, and changes
 * layouts by running setxkbmap. The keycode is looked up anew for each press, so it follows the
 * map the server has then.
 */
#include "layout_keys.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <cstring>

namespace x11test {

KeyCode keycodeAt(Display* display, const char* place) {
    XkbDescPtr map = XkbGetMap(display, 0, XkbUseCoreKbd);
    KeyCode found = 0;
    if (map && XkbGetNames(display, XkbKeyNamesMask, map) == Success) {
        // A name such as AE01 fills all four bytes and has no terminating null, hence the bounded
        // comparison.
        for (int code = map->min_key_code; code <= map->max_key_code && !found; ++code)
            if (std::strncmp(map->names->keys[code].name, place, XkbKeyNameLength) == 0)
                found = static_cast<KeyCode>(code);
    }
    if (map) XkbFreeKeyboard(map, 0, True);
    return found;
}

bool pressKeyAt(Display* display, const char* place, bool control, bool shift) {
    const KeyCode key = keycodeAt(display, place);
    const KeyCode ctrl = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode shiftKey = XKeysymToKeycode(display, XK_Shift_L);
    // Checked before the first event goes out, so a refusal leaves no modifier held down.
    if (key == 0 || (control && ctrl == 0) || (shift && shiftKey == 0)) return false;
    if (control) XTestFakeKeyEvent(display, ctrl, True, CurrentTime);
    if (shift) XTestFakeKeyEvent(display, shiftKey, True, CurrentTime);
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    if (shift) XTestFakeKeyEvent(display, shiftKey, False, CurrentTime);
    if (control) XTestFakeKeyEvent(display, ctrl, False, CurrentTime);
    // Sends the buffered events and waits until the server has processed them.
    XSync(display, False);
    return true;
}

bool useLayout(const std::string& display, const std::string& layout, const std::string& variant) {
    const std::string command = "setxkbmap -display " + display + " -layout " + layout +
                                (variant.empty() ? "" : " -variant " + variant);
    // A setxkbmap that cannot be found also gives a nonzero status, hence false.
    return std::system(command.c_str()) == 0;
}

}  // namespace x11test
