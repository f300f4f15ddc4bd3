// Keyboard focus, the active window, mouse capture and the keyboard state.
#include <bitset>

#include "accessibility_core.h"
#include "focus.h"
#include "layer_state.h"
#include "messages.h"
#include "window.h"

namespace platform {

namespace {

// Keeps the handles of the focused, active and capturing windows and the keys held down, and sends
// the messages that go with a change. New state is stored before the messages go out. A window
// procedure may destroy windows or change the state again, so windows are looked up anew by handle
// after a send before they are used. Focusing a window also activates its top level; withdrawFocus
// gives things up with messages, while forgetWindow clears the handles that are left.
FocusState& state() {
    return windowManagerState().focus;
}

}  // namespace

Window* focusWindow() {
    return findWindow(state().focus);
}
Window* activeWindow() {
    return findWindow(state().active);
}
Window* captureWindow() {
    return findWindow(state().capture);
}

void setKeyState(unsigned virtualKey, bool down) {
    // The mask keeps the index within 0 to 255, so 0x141 sets the same entry as 0x41.
    state().keysDown[virtualKey & 0xFF] = down;
}

void activate(Window* window) {
    FocusState& focus = state();
    // Returning for the window already active also ends the recursion when a WM_ACTIVATE handler
    // calls SetFocus inside the same window.
    if (window == nullptr || focus.active == window->handle) return;
    HWND previous = focus.active;
    HWND handle = window->handle;
    focus.active = handle;
    if (Window* old = findWindow(previous)) {
        sendMessage(old, WM_NCACTIVATE, FALSE, 0);
        // WM_NCACTIVATE may have destroyed the old window, so its pointer is fetched again.
        if ((old = findWindow(previous)) != nullptr)
            sendMessage(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(handle));
    }
    // If a handler activated another window meanwhile, that nested call has sent its own messages,
    // and this window must not be told that it is active.
    if ((window = findWindow(handle)) == nullptr || focus.active != handle) return;
    sendMessage(window, WM_NCACTIVATE, TRUE, 0);
    if ((window = findWindow(handle)) != nullptr)
        sendMessage(window, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(previous));
}

void deactivate(Window* window) {
    FocusState& focus = state();
    if (window == nullptr || focus.active != window->handle) return;
    HWND handle = window->handle;
    focus.active = nullptr;
    sendMessage(window, WM_NCACTIVATE, FALSE, 0);
    if ((window = findWindow(handle)) != nullptr) sendMessage(window, WM_ACTIVATE, WA_INACTIVE, 0);
    // The window that had the focus loses it, and gets it back when this one is activated.
    if (focus.active == nullptr && isWithin(focusWindow(), findWindow(handle))) SetFocus(nullptr);
}

void withdrawFocus(Window* window) {
    HWND handle = window->handle;
    if (state().active == handle) {
        Window* owner = window->owner;
        // An owner that is hidden, disabled or being destroyed cannot take over, and then no
        // window is left active.
        if (owner != nullptr && findWindow(owner->handle) && owner->visible() && owner->enabled() &&
            !owner->destroying)
            activate(owner);
        else
            deactivate(window);
    }
    // The messages above may already have moved the focus elsewhere; it is cleared only if it
    // still lies inside this window.
    if ((window = findWindow(handle)) != nullptr && isWithin(focusWindow(), window))
        SetFocus(nullptr);
}

void forgetWindow(Window* window) {
    FocusState& focus = state();
    // Covers focus on a descendant too. The handle is cleared without WM_KILLFOCUS; only the
    // accessibility hook hears of it.
    if (isWithin(focusWindow(), window)) {
        focus.focus = nullptr;
        if (const a11y::Hooks* hooks = a11y::hooks()) hooks->focusChanged(nullptr);
    }
    if (focus.capture == window->handle) focus.capture = nullptr;
    if (focus.active == window->handle) {
        // Cleared before the owner is activated, so that activate finds no previous window and
        // sends this one no deactivation messages.
        focus.active = nullptr;
        // Activation passes back to the owner, as when a message box closes.
        Window* owner = window->owner;
        if (owner != nullptr && findWindow(owner->handle) && owner->visible() && owner->enabled() &&
            !owner->destroying)
            activate(owner);
    }
}

}  // namespace platform

using namespace platform;

HWND WINAPI SetFocus(HWND handle) {
    FocusState& focus = state();
    Window* target = nullptr;
    if (handle != nullptr) {
        target = findWindow(handle);
        // An unknown or dying window leaves the focus where it was.
        if (target == nullptr || target->destroying) return nullptr;
    }
    HWND previous = focus.focus;
    if (previous == handle) return previous;
    focus.focus = handle;
    if (const a11y::Hooks* hooks = a11y::hooks()) hooks->focusChanged(handle);
    if (target != nullptr) {
        // Recorded before activation, so it is up to date when the activation messages arrive.
        topLevelOf(target)->lastFocus = handle;
        activate(topLevelOf(target));
    }
    if (Window* old = findWindow(previous))
        sendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(handle), 0);
    // Handlers run since the handle was stored may have moved the focus or destroyed the target;
    // WM_SETFOCUS goes out only if neither happened.
    if (handle != nullptr && focus.focus == handle && (target = findWindow(handle)) != nullptr)
        sendMessage(target, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return previous;
}

HWND WINAPI GetFocus(void) {
    // The stored handle can outlast its window, so it is returned only while the lookup still
    // succeeds.
    return focusWindow() != nullptr ? state().focus : nullptr;
}

HWND WINAPI GetActiveWindow(void) {
    return activeWindow() != nullptr ? state().active : nullptr;
}

HWND WINAPI SetCapture(HWND handle) {
    FocusState& focus = state();
    HWND previous = focus.capture;
    if (findWindow(handle) == nullptr) return previous;
    focus.capture = handle;
    // Capturing again for the same window sends no WM_CAPTURECHANGED.
    if (previous != handle)
        if (Window* old = findWindow(previous))
            sendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(handle));
    return previous;
}

BOOL WINAPI ReleaseCapture(void) {
    FocusState& focus = state();
    HWND previous = focus.capture;
    // Cleared before the message, so a handler that calls ReleaseCapture again finds no holder and
    // the calls do not recurse.
    focus.capture = nullptr;
    if (Window* old = findWindow(previous)) sendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND WINAPI GetCapture(void) {
    return captureWindow() != nullptr ? state().capture : nullptr;
}

SHORT WINAPI GetKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 0xFF) return 0;
    // The high bit makes the result negative, which is why callers test for less than 0; the
    // toggle bit is not reported.
    return state().keysDown[static_cast<size_t>(virtualKey)] ? static_cast<SHORT>(0x8000) : 0;
}

BOOL WINAPI MessageBeep(UINT) {
    backend().beep();
    return TRUE;
}
