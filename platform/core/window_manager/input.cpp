// Turning what the display reports into the messages a Win32 program receives.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "accessibility_core.h"
#include "clock.h"
#include "focus.h"
#include "input.h"
#include "layer_state.h"
#include "menu_bar_owner.h"
#include "messages.h"
#include "painting.h"
#include "screen.h"
#include "window.h"

namespace platform {

namespace {

InputState& inputState() {
    return windowManagerState().input;
}

// Runs for each event that concerns a surface or a key, so a modifier released while another
// program had the keyboard is corrected by the next event.
void applyModifiers(unsigned modifiers) {
    setKeyState(VK_SHIFT, (modifiers & ShiftKey) != 0);
    setKeyState(VK_CONTROL, (modifiers & ControlKey) != 0);
    setKeyState(VK_MENU, (modifiers & AltKey) != 0);
}

// Buttons come from the key table, which translateMouse updates first: a left press therefore
// carries MK_LBUTTON and its release does not.
WPARAM mouseKeys(unsigned modifiers) {
    WPARAM keys = 0;
    if (GetKeyState(VK_LBUTTON) < 0) keys |= MK_LBUTTON;
    if (GetKeyState(VK_RBUTTON) < 0) keys |= MK_RBUTTON;
    if (GetKeyState(VK_MBUTTON) < 0) keys |= MK_MBUTTON;
    if (modifiers & ShiftKey) keys |= MK_SHIFT;
    if (modifiers & ControlKey) keys |= MK_CONTROL;
    return keys;
}

unsigned buttonKey(int button) {
    // Any button other than 1 and 2 counts as the right one, here and in the two functions below.
    return button == 1 ? VK_LBUTTON : button == 2 ? VK_MBUTTON : VK_RBUTTON;
}

UINT buttonMessage(int button, bool down) {
    switch (button) {
        case 1:
            return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        case 2:
            return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        default:
            return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    }
}

UINT doubleClickMessage(int button) {
    return button == 1 ? WM_LBUTTONDBLCLK : button == 2 ? WM_MBUTTONDBLCLK : WM_RBUTTONDBLCLK;
}

// A press on a window of a CS_DBLCLKS class is a double-click when it follows the last
// press of the same button on the same window within the double-click time and rectangle.
// The press after a double-click starts again.
UINT pressMessage(Window* target, int button, int x, int y) {
    uint64_t now = clockMilliseconds();
    bool inTime = now - inputState().lastPress.time <= doubleClickTime;
    // The rectangle is centred on the first press, so each distance may be at most half its size:
    // with a size of 4, an offset of 2 counts and 3 does not.
    bool near = 2 * std::abs(x - inputState().lastPress.x) <= doubleClickSize &&
                2 * std::abs(y - inputState().lastPress.y) <= doubleClickSize;
    bool wantsDouble = (target->windowClass->style & CS_DBLCLKS) != 0;
    if (inputState().lastPress.valid && inputState().lastPress.window == target->handle &&
        inputState().lastPress.button == button && inTime && near && wantsDouble) {
        inputState().lastPress = Press{};
        return doubleClickMessage(button);
    }
    // Recorded for every class, whether or not it wants double-clicks. The coordinates are the
    // event's own surface coordinates, so both presses are compared in the same system.
    inputState().lastPress = Press{true, target->handle, button, now, x, y};
    return buttonMessage(button, true);
}

// Lets a window choose the pointer shape for a place (a hit-test code) inside it.
void askForCursor(Window* window, int hit, UINT mouseMessage) {
    sendMessage(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window->handle),
                MAKELPARAM(hit, mouseMessage));
}

void leaveHover(std::deque<MSG>& input) {
    // A window destroyed while hovered gets no message, but the handle is cleared all the same.
    if (findWindow(inputState().hoverWindow) != nullptr)
        input.push_back(makeMessage(inputState().hoverWindow, WM_MOUSELEAVE, 0, 0));
    inputState().hoverWindow = nullptr;
}

// The pointer went off a top-level window, or the window off the screen.
void leaveHoverIn(Window* top, std::deque<MSG>& input) {
    Window* hover = findWindow(inputState().hoverWindow);
    if (hover != nullptr && topLevelOf(hover) == top) leaveHover(input);
}

// Keys go to the focus window, or to the active one when nothing has the focus. They are dropped
// when that window takes no input.
void translateKey(const Event& event, bool down, std::deque<MSG>& input) {
    Window* target = focusWindow();
    if (target == nullptr) target = activeWindow();
    if (target == nullptr || !acceptsInput(target)) return;
    bool alt = (event.modifiers & AltKey) != 0;
    // F10 and Alt are system keys even on their own. Bit 29 below is set only while Alt is held,
    // and DefWindowProcA requires it before F4 closes the window.
    bool system = alt || event.key == VK_F10 || event.key == VK_MENU;
    UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    LPARAM lParam = 1;
    if (alt) lParam |= LPARAM{1} << 29;
    // A release carries bit 30, the key was down before, and bit 31, the key is going up.
    if (!down) lParam |= (LPARAM{1} << 30) | (LPARAM{1} << 31);
    input.push_back(
        makeKeyMessage(target->handle, message, event.key, lParam, down ? event.character : 0));
}

// Finds the window for a mouse event and queues its message. The capturing window comes first,
// otherwise the child under the pointer; x and y go from surface coordinates to that window's
// client coordinates.
void translateMouse(Window* top, const Event& event, std::deque<MSG>& input) {
    bool down = event.type == Event::Type::ButtonDown;
    bool up = event.type == Event::Type::ButtonUp;
    // Must precede the mouseKeys call below, which reads this state.
    if (down || up) setKeyState(buttonKey(event.button), down);
    pointerOverSurface(event.surface);
    UINT mouseMessage =
        event.type == Event::Type::Motion ? WM_MOUSEMOVE : buttonMessage(event.button, down);

    Window* target = captureWindow();
    int x = event.x;
    int y = event.y;
    if (target != nullptr && topLevelOf(target) != top) {
        // The capturing window may sit on another surface: go through screen coordinates.
        Rect from = contentRect(top);
        Rect to = contentRect(topLevelOf(target));
        // With this surface's content at 100 on the screen and the capturing one's at 300, an x of
        // 50 becomes 50 + 100 - 300 = -150, left of the capturing surface.
        x += from.left - to.left;
        y += from.top - to.top;
        // From here on the surface is the capturing window's, so the activation below concerns
        // that window.
        top = topLevelOf(target);
    }
    if (target == nullptr) {
        Rect client = clientInSurface(top);
        if (!client.contains(x, y)) {
            // The menu bar lies above the client area, inside the content.
            bool onMenuBar = top->menu != nullptr && y >= 0 && y < client.top;
            // Index -1 means no item, so moving off the bar ends the hover there.
            if (event.type == Event::Type::Motion && acceptsInput(top))
                hoverMenuBar(top, onMenuBar ? menuBarItemAt(top, x, y) : -1);
            if (onMenuBar) {
                if (acceptsInput(top))
                    askForCursor(top, HTMENU, mouseMessage);
                else
                    SetCursor(arrowCursor());
            }
            if (onMenuBar && down && event.button == 1 && acceptsInput(top)) {
                Rect content = contentRect(top);
                activate(top);
                // Non-client messages carry screen coordinates, so the content origin is added
                // here; DefWindowProcA takes it off again to find the item.
                input.push_back(makeMessage(top->handle, WM_NCLBUTTONDOWN, HTMENU,
                                            MAKELPARAM(content.left + x, content.top + y)));
            }
            // Without a capture, a point outside the client area yields no client mouse message.
            return;
        }
        target = childAt(top, x - client.left, y - client.top);
        if (event.type == Event::Type::Motion) hoverMenuBar(top, -1);
    }
    Rect targetClient = clientInSurface(target);
    // Under capture the result may be negative. MAKELPARAM keeps the low 16 bits, so -150 travels
    // as 0xFF6A and the receiver must read it back as a signed short.
    x -= targetClient.left;
    y -= targetClient.top;

    if (!acceptsInput(target)) {
        // A window that takes no input shows the arrow, and a press on it only beeps.
        if (captureWindow() == nullptr) SetCursor(arrowCursor());
        if (down) backend().beep();
        return;
    }
    // Activation sends its messages at once, while the press is only queued, so the program learns
    // of the activation before the click.
    if (down && activeWindow() != top) activate(top);
    if (event.type == Event::Type::Motion && inputState().hoverWindow != target->handle) {
        // Queued ahead of the motion message, so the old window hears WM_MOUSELEAVE before the new
        // one hears of the pointer.
        leaveHover(input);
        inputState().hoverWindow = target->handle;
    }
    // While a window holds the capture it keeps the shape it chose.
    if (captureWindow() == nullptr && (target = findWindow(target->handle)) != nullptr)
        askForCursor(target, HTCLIENT, mouseMessage);
    if (target == nullptr) return;
    if (down) mouseMessage = pressMessage(target, event.button, event.x, event.y);
    input.push_back(
        makeMessage(target->handle, mouseMessage, mouseKeys(event.modifiers), MAKELPARAM(x, y)));
}

// The display made a disabled window the active one, as a window manager does when it is
// clicked while its message box is up. As on Windows, the enabled popup it owns takes the
// activation back, so that the box answers the keyboard again.
void passActivationToPopup(Window* top) {
    for (Window* popup : allWindows()) {
        if (popup->parent != nullptr || popup->owner != top || !popup->visible() ||
            !acceptsInput(popup) || popup->destroying || popup->surface == 0)
            continue;
        activate(popup);
        backend().activateSurface(popup->surface);
        return;
    }
}

}  // namespace

bool lastPressByKey() {
    return inputState().lastPressByKey;
}

// Posts the message, having no input queue passed in, and clears the handle so that the same hover
// does not end twice.
void endHoverWithin(Window* window) {
    if (!isWithin(findWindow(inputState().hoverWindow), window)) return;
    postMessage(inputState().hoverWindow, WM_MOUSELEAVE, 0, 0);
    inputState().hoverWindow = nullptr;
}

void translateEvent(const Event& event, std::deque<MSG>& input) {
    if (event.type == Event::Type::DisplayLost) {
        std::fprintf(stderr, "loQuarn: the display went away: %s\n", event.message.c_str());
        std::exit(1);
    }
    if (event.type == Event::Type::ScreenChanged) {
        screenChanged();
        return;
    }
    if (event.type == Event::Type::AccessibilityBusPublished) {
        a11y::accessibilityBusPublished();
        return;
    }
    Window* top = windowOfSurface(event.surface);
    applyModifiers(event.modifiers);
    switch (event.type) {
        case Event::Type::KeyDown:
        case Event::Type::KeyUp:
            if (const a11y::Hooks* hooks = a11y::hooks())
                if (hooks->keyEvent(event)) return;
            setKeyState(event.key, event.type == Event::Type::KeyDown);
            if (event.type == Event::Type::KeyDown) inputState().lastPressByKey = true;
            translateKey(event, event.type == Event::Type::KeyDown, input);
            return;
        default:
            break;
    }
    if (top == nullptr) return;
    switch (event.type) {
        case Event::Type::Destroyed:
            surfaceLost(top);
            return;
        case Event::Type::Close:
            if (acceptsInput(top))
                input.push_back(makeMessage(top->handle, WM_SYSCOMMAND, SC_CLOSE, 0));
            return;
        case Event::Type::Exposed: {
            Rect client = clientInSurface(top);
            invalidate(top, event.area.offset(-client.left, -client.top), true, true);
            if (event.area.top < client.top) top->frameDirty = true;
            return;
        }
        case Event::Type::Uncovered:
            markDirty(top, event.area);
            return;
        case Event::Type::Configured: {
            FrameMetrics m = frameMetrics(top);
            Rect frame{event.content.left - m.left, event.content.top - m.top,
                       event.content.right + m.right, event.content.bottom + m.bottom};
            if (!(frame == top->rect)) moveWindowTo(top, frame, true, true);
            return;
        }
        case Event::Type::Restored:
            if (top->iconic) {
                // Windows repaints the whole window when it is restored.
                top->iconic = false;
                invalidateAll(top);
                input.push_back(makeMessage(top->handle, WM_SIZE, SIZE_RESTORED,
                                            MAKELPARAM(top->client.width(), top->client.height())));
            }
            return;
        case Event::Type::Minimized:
            // Nothing of an iconified window lies under the pointer any more.
            leaveHoverIn(top, input);
            if (!top->iconic) {
                top->iconic = true;
                input.push_back(makeMessage(top->handle, WM_SIZE, SIZE_MINIMIZED, 0));
            }
            return;
        case Event::Type::ButtonDown:
        case Event::Type::ButtonUp:
        case Event::Type::Motion:
            if (event.type == Event::Type::ButtonDown) inputState().lastPressByKey = false;
            translateMouse(top, event, input);
            return;
        case Event::Type::PointerLeft:
            pointerOverSurface(0);
            hoverMenuBar(top, -1);
            leaveHoverIn(top, input);
            return;
        case Event::Type::FocusIn:
            if (!acceptsInput(top)) {
                passActivationToPopup(top);
                return;
            }
            if (activeWindow() != top && top->visible()) activate(top);
            return;
        case Event::Type::FocusOut:
            // Another program's window became the active one.
            if (activeWindow() == top) deactivate(top);
            return;
        default:
            return;
    }
}

}  // namespace platform

using namespace platform;

UINT WINAPI GetDoubleClickTime(void) {
    return doubleClickTime;
}

// Leaves `time` untouched when it returns false.
bool platform::caretBlinkTimeSetting(const char* text, UINT& time) {
    if (std::strcmp(text, "off") == 0) {
        time = INFINITE;
        return true;
    }
    // strtoul would accept leading spaces and a sign, turning "-1" into a huge number, so the
    // first character must be a digit.
    if (*text < '0' || *text > '9') return false;
    char* end = nullptr;
    unsigned long value = std::strtoul(text, &end, 10);
    // Trailing text such as "500ms" is refused. The upper limit also catches overflow, where
    // strtoul returns its largest value, and keeps a number from being mistaken for INFINITE.
    if (*end != '\0' || value > 0x7FFFFFFF) return false;
    time = value == 0 ? INFINITE : static_cast<UINT>(value);
    return true;
}

// LOQUARN_CARET_BLINK_TIME sets the blink time in milliseconds, or turns blinking off with
// "off" or 0 (INFINITE), as the keyboard settings of Windows can.
UINT WINAPI GetCaretBlinkTime(void) {
    // The environment is read on every call, and a value that is refused gives the default.
    const char* setting = std::getenv("LOQUARN_CARET_BLINK_TIME");
    UINT time = caretBlinkTime;
    if (setting == nullptr || !caretBlinkTimeSetting(setting, time)) return caretBlinkTime;
    return time;
}
