// Turning what the display reports into the messages a Win32 program receives.
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "menu.h"
#include "window.h"

namespace platform {

// Display events enter through translateEvent, which updates the shared key state first and then
// either acts on the window directly or appends messages to the caller's queue. Keys go to the
// focus window wherever the event came from, while mouse events start from the top-level window of
// their surface and are narrowed to a capturing window or a child. The window last under the
// pointer is remembered between calls, so that moving to another one can queue a leave message.
// Loss of the display ends the process.
MSG makeKeyMessage(HWND window, UINT message, WPARAM key, LPARAM lParam, unsigned char character);
MSG makeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

namespace {

// Kept as a handle rather than a pointer, because the window may be gone by the next motion; it is
// looked up again before use.
HWND hoverWindow = nullptr;

void applyModifiers(unsigned modifiers) {
    setKeyState(VK_SHIFT, (modifiers & ShiftKey) != 0);
    setKeyState(VK_CONTROL, (modifiers & ControlKey) != 0);
    setKeyState(VK_MENU, (modifiers & AltKey) != 0);
}

// Buttons come from the key state, which translateMouse updates first: a press therefore includes
// its own button and a release does not. Shift and Control come from the event itself.
WPARAM mouseKeys(unsigned modifiers) {
    WPARAM keys = 0;
    if (GetKeyState(VK_LBUTTON) < 0) keys |= MK_LBUTTON;
    if (GetKeyState(VK_RBUTTON) < 0) keys |= MK_RBUTTON;
    if (GetKeyState(VK_MBUTTON) < 0) keys |= MK_MBUTTON;
    if (modifiers & ShiftKey) keys |= MK_SHIFT;
    if (modifiers & ControlKey) keys |= MK_CONTROL;
    return keys;
}

// Button 1 is left and 2 is middle; every other number counts as right, as in buttonMessage.
unsigned buttonKey(int button) {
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

void translateKey(const Event& event, bool down, std::deque<MSG>& input) {
    Window* target = focusWindow();
    if (target == nullptr) target = activeWindow();
    if (target == nullptr || !acceptsInput(target)) return;
    bool alt = (event.modifiers & AltKey) != 0;
    // Alt itself, F10 and any key pressed with Alt held produce the WM_SYSKEY messages.
    bool system = alt || event.key == VK_F10 || event.key == VK_MENU;
    UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    // The low bits hold a repeat count of 1, bit 29 says Alt is held, and bits 30 and 31 mark a
    // release. Releasing X with Alt held gives 0xE0000001 in the low 32 bits.
    LPARAM lParam = 1;
    if (alt) lParam |= LPARAM{1} << 29;
    if (!down) lParam |= (LPARAM{1} << 30) | (LPARAM{1} << 31);
    input.push_back(
        makeKeyMessage(target->handle, message, event.key, lParam, down ? event.character : 0));
}

void translateMouse(Window* top, const Event& event, std::deque<MSG>& input) {
    bool down = event.type == Event::Type::ButtonDown;
    bool up = event.type == Event::Type::ButtonUp;
    // Recorded before any early return, so the button state stays right even when a disabled
    // window swallows the click.
    if (down || up) setKeyState(buttonKey(event.button), down);

    Window* target = captureWindow();
    int x = event.x;
    int y = event.y;
    // With contents starting at 100 and 300 on screen, x = 250 on the first surface becomes 250 +
    // 100 - 300 = 50 on the second.
    if (target != nullptr && topLevelOf(target) != top) {
        // The capturing window may sit on another surface: go through screen coordinates.
        Rect from = contentRect(top);
        Rect to = contentRect(topLevelOf(target));
        x += from.left - to.left;
        y += from.top - to.top;
        top = topLevelOf(target);
    }
    // Only without capture can the pointer miss the client area; a capturing window gets its
    // messages even for points outside it.
    if (target == nullptr) {
        Rect client = clientInSurface(top);
        if (!client.contains(x, y)) {
            // The menu bar lies above the client area, inside the content.
            bool onMenuBar = top->menu != nullptr && y >= 0 && y < client.top;
            if (event.type == Event::Type::Motion && acceptsInput(top))
                hoverMenuBar(top, onMenuBar ? menuBarItemAt(top, x, y) : -1);
            if (onMenuBar && down && event.button == 1 && acceptsInput(top)) {
                Rect content = contentRect(top);
                activate(top);
                // Non-client messages carry screen coordinates, hence the content origin is added.
                input.push_back(makeMessage(top->handle, WM_NCLBUTTONDOWN, HTMENU,
                                            MAKELPARAM(content.left + x, content.top + y)));
            }
            return;
        }
        target = childAt(top, x - client.left, y - client.top);
        if (event.type == Event::Type::Motion) hoverMenuBar(top, -1);
    }
    Rect targetClient = clientInSurface(target);
    x -= targetClient.left;
    y -= targetClient.top;

    if (!acceptsInput(target)) {
        if (down) backend().beep();
        return;
    }
    if (down && activeWindow() != top) activate(top);
    // The leave message is queued ahead of the new window's first move. A disabled window never
    // gets here, so it leaves the remembered window unchanged.
    if (event.type == Event::Type::Motion && hoverWindow != target->handle) {
        if (findWindow(hoverWindow) != nullptr)
            input.push_back(makeMessage(hoverWindow, WM_MOUSELEAVE, 0, 0));
        hoverWindow = target->handle;
    }
    UINT message =
        event.type == Event::Type::Motion ? WM_MOUSEMOVE : buttonMessage(event.button, down);
    input.push_back(
        makeMessage(target->handle, message, mouseKeys(event.modifiers), MAKELPARAM(x, y)));
}

}  // namespace

void resetInput() {
    hoverWindow = nullptr;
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
    Window* top = windowOfSurface(event.surface);
    // Runs before the event's own key is set, so that for Shift, Control or Alt the press or
    // release itself has the last word.
    applyModifiers(event.modifiers);
    switch (event.type) {
        case Event::Type::KeyDown:
        case Event::Type::KeyUp:
            setKeyState(event.key, event.type == Event::Type::KeyDown);
            translateKey(event, event.type == Event::Type::KeyDown, input);
            return;
        default:
            break;
    }
    // Checked only after the keys, which do not need the surface's window.
    if (top == nullptr) return;
    switch (event.type) {
        case Event::Type::Destroyed:
            surfaceLost(top);
            return;
        case Event::Type::Close:
            // Closing is only requested here; the window stays until the message is handled.
            if (acceptsInput(top))
                input.push_back(makeMessage(top->handle, WM_SYSCOMMAND, SC_CLOSE, 0));
            return;
        case Event::Type::Exposed: {
            Rect client = clientInSurface(top);
            // The area arrives in surface coordinates. With the client at top 20, an exposed top
            // of 5 becomes -15, and being above 20 it also marks the frame for repainting.
            invalidate(top, event.area.offset(-client.left, -client.top), true, true);
            if (event.area.top < client.top) top->frameDirty = true;
            return;
        }
        case Event::Type::Configured: {
            FrameMetrics m = frameMetrics(top);
            Rect frame{event.content.left - m.left, event.content.top - m.top,
                       event.content.right + m.right, event.content.bottom + m.bottom};
            // A report that matches the known frame changes nothing.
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
            // The flag lets repeated reports queue just one WM_SIZE.
            if (!top->iconic) {
                top->iconic = true;
                input.push_back(makeMessage(top->handle, WM_SIZE, SIZE_MINIMIZED, 0));
            }
            return;
        case Event::Type::ButtonDown:
        case Event::Type::ButtonUp:
        case Event::Type::Motion:
            translateMouse(top, event, input);
            return;
        case Event::Type::FocusIn:
            if (activeWindow() != top && acceptsInput(top) && top->visible()) activate(top);
            return;
        default:
            return;
    }
}

}  // namespace platform
