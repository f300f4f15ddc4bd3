// The system BUTTON class: a push button with the Windows 10 look, written as a window
// procedure over the public API, the way the Windows control is.
#include <windows.h>

#include <string>

#include "controls.h"

namespace platform {

namespace {

// One per window, allocated at WM_NCCREATE, reached through the window's extra bytes and deleted
// at WM_NCDESTROY. Mouse, Space and BM_SETSTATE all drive `pushed`, while `tracking` and
// `spaceDown` record which press is under way.
struct ButtonState {
    bool pushed = false;  // drawn pressed
    bool hot = false;     // the pointer is over it
    bool focused = false;
    bool tracking = false;   // the left button went down on it and has the capture
    bool spaceDown = false;  // Space went down while it had the focus
};

struct Look {
    COLORREF face;
    COLORREF border;
    COLORREF text;
};

// The Windows 10 colours of a push button in each of its states.
Look lookOf(HWND window, const ButtonState& state) {
    // The order is the priority: disabled hides everything else, then pressed, pointed at and
    // focused. A focused button under the pointer therefore gets the hot face.
    if (!IsWindowEnabled(window))
        return {RGB(204, 204, 204), RGB(191, 191, 191), RGB(131, 131, 131)};
    if (state.pushed) return {RGB(204, 228, 247), RGB(0, 84, 153), RGB(0, 0, 0)};
    if (state.hot) return {RGB(229, 241, 251), RGB(0, 120, 215), RGB(0, 0, 0)};
    if (state.focused) return {RGB(225, 225, 225), RGB(0, 120, 215), RGB(0, 0, 0)};
    return {RGB(225, 225, 225), RGB(173, 173, 173), RGB(0, 0, 0)};
}

// Null before WM_NCCREATE has stored the state and after WM_NCDESTROY has cleared it.
ButtonState* stateOf(HWND window) {
    return reinterpret_cast<ButtonState*>(GetWindowLongPtrA(window, 0));
}

// No erase is requested, because paint covers the whole client area.
void redraw(HWND window) {
    InvalidateRect(window, nullptr, FALSE);
}

// The coordinates are signed 16-bit values: with the mouse captured, a pointer five pixels left of
// the button arrives as 0xFFFB and must read as -5, not 65531.
bool insideClient(HWND window, LPARAM lParam) {
    RECT client;
    GetClientRect(window, &client);
    POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    return PtInRect(&client, point) != FALSE;
}

// The parent handles this before the call returns and may destroy the button meanwhile, so callers
// do it last or fetch the state again afterwards.
void notifyClicked(HWND window) {
    HWND parent = GetParent(window);
    if (parent == nullptr) return;
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), BN_CLICKED),
                 reinterpret_cast<LPARAM>(window));
}

// Drops a press in progress, by mouse or by Space, without clicking.
void cancelPress(HWND window, ButtonState& state) {
    state.spaceDown = false;
    state.pushed = false;
    if (state.tracking) {
        // Cleared before the release, since ReleaseCapture sends WM_CAPTURECHANGED back to this
        // window, which would otherwise end the same press again. Capture held by another window
        // is left alone.
        state.tracking = false;
        if (GetCapture() == window) ReleaseCapture();
    }
    redraw(window);
}

void paint(HWND window, const ButtonState& state) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    Look look = lookOf(window, state);
    RECT client;
    GetClientRect(window, &client);

    HBRUSH face = CreateSolidBrush(look.face);
    HBRUSH border = CreateSolidBrush(look.border);
    FillRect(dc, &client, face);
    FrameRect(dc, &client, border);
    DeleteObject(reinterpret_cast<HGDIOBJ>(face));
    DeleteObject(reinterpret_cast<HGDIOBJ>(border));

    std::string caption(static_cast<size_t>(GetWindowTextLengthA(window)), '\0');
    if (!caption.empty()) {
        // The size passed counts the terminating NUL, which lands on the string's own terminator.
        // The reported length may exceed what is copied, hence the resize.
        int length = GetWindowTextA(window, &caption[0], static_cast<int>(caption.size()) + 1);
        caption.resize(static_cast<size_t>(length));
    }
    SIZE extent{0, 0};
    GetTextExtentPoint32A(dc, caption.data(), static_cast<int>(caption.size()), &extent);
    // Centres the caption: 31 pixels of text in a 75-pixel client start at 22. Wider text starts
    // at a negative x and is cut at both ends.
    int x = (client.right - client.left - extent.cx) / 2;
    int y = (client.bottom - client.top - extent.cy) / 2;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, look.text);
    TextOutA(dc, x, y, caption.data(), static_cast<int>(caption.size()));
    EndPaint(window, &ps);
}

LRESULT CALLBACK buttonProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ButtonState* state = stateOf(window);
    if (message == WM_NCCREATE) {
        // The default procedure still has to see this message, as it lets the creation go on.
        SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(new ButtonState));
        return DefWindowProcA(window, message, wParam, lParam);
    }
    if (state == nullptr) return DefWindowProcA(window, message, wParam, lParam);

    switch (message) {
        case WM_NCDESTROY:
            // The slot is emptied before the delete, so a later message finds null and takes the
            // default path.
            SetWindowLongPtrA(window, 0, 0);
            delete state;
            return DefWindowProcA(window, message, wParam, lParam);
        case WM_PAINT:
            paint(window, *state);
            return 0;
        case WM_ERASEBKGND:
            return 1;  // the paint fills the whole client area itself
        case WM_GETDLGCODE:
            return DLGC_BUTTON;
        case WM_SETTEXT: {
            LRESULT result = DefWindowProcA(window, message, wParam, lParam);
            redraw(window);
            return result;
        }
        case WM_LBUTTONDOWN:
            if (GetFocus() != window) {
                SetFocus(window);
                // SetFocus runs other windows' handlers, which may destroy this button, so the old
                // pointer cannot be used until the state is read again.
                if ((state = stateOf(window)) == nullptr) return 0;
            }
            state->tracking = true;
            state->pushed = true;
            state->hot = true;
            SetCapture(window);
            redraw(window);
            return 0;
        case WM_MOUSEMOVE: {
            // While the button is held, leaving it shows it released and coming back
            // presses it again.
            bool inside = insideClient(window, lParam);
            // Without a mouse press, `pushed` is kept as it is, so moving the pointer does not
            // undo a press made by Space or BM_SETSTATE.
            bool pushed = state->tracking ? inside : state->pushed;
            if (inside != state->hot || pushed != state->pushed) {
                state->hot = inside;
                state->pushed = pushed;
                redraw(window);
            }
            return 0;
        }
        case WM_MOUSELEAVE:
            if (state->hot) {
                state->hot = false;
                redraw(window);
            }
            return 0;
        case WM_LBUTTONUP: {
            // A button released here after going down elsewhere is no click.
            if (!state->tracking) return 0;
            bool inside = insideClient(window, lParam);
            // The state is settled before ReleaseCapture and the notification, both of which call
            // back into window procedures.
            state->tracking = false;
            state->pushed = false;
            state->hot = inside;
            ReleaseCapture();
            redraw(window);
            if (inside) notifyClicked(window);
            return 0;
        }
        case WM_CAPTURECHANGED:
            // Another window took the capture: the press ends without a click.
            if (state->tracking && reinterpret_cast<HWND>(lParam) != window) {
                state->tracking = false;
                state->pushed = false;
                redraw(window);
            }
            return 0;
        case WM_KEYDOWN: {
            if (wParam != VK_SPACE) return DefWindowProcA(window, message, wParam, lParam);
            // Bit 30 is set when the key was already down, which marks auto-repeat. Space is also
            // ignored while the mouse holds the button.
            bool repeat = (lParam & (LPARAM{1} << 30)) != 0;
            if (!repeat && !state->tracking) {
                state->spaceDown = true;
                state->pushed = true;
                redraw(window);
            }
            return 0;
        }
        case WM_KEYUP:
            // Space must have gone down here too: one pressed in another window before the focus
            // moved does not click.
            if (wParam != VK_SPACE || !state->spaceDown)
                return DefWindowProcA(window, message, wParam, lParam);
            state->spaceDown = false;
            state->pushed = false;
            redraw(window);
            notifyClicked(window);
            return 0;
        case WM_CHAR:
            return 0;  // Space acts on key down and up; its character means nothing here
        case WM_SETFOCUS:
            state->focused = true;
            redraw(window);
            return 0;
        case WM_KILLFOCUS:
            state->focused = false;
            // The matching key or button release may now go elsewhere, so the press is dropped
            // rather than left showing.
            cancelPress(window, *state);
            return 0;
        case WM_ENABLE:
            if (!wParam) {
                state->hot = false;
                cancelPress(window, *state);
            }
            redraw(window);
            return 0;
        case BM_CLICK:
            // A disabled button cannot be clicked, not even this way.
            if (IsWindowEnabled(window)) {
                // Replays a left click at client point (0, 0), which is inside any client area
                // that is not empty, so focus, capture and notification run as for the mouse. The
                // parent may destroy the button during it, so the state is fetched again below.
                SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, 0);
                SendMessageA(window, WM_LBUTTONUP, 0, 0);
                // The pointer never came, so the button is not left looking hot.
                if ((state = stateOf(window)) != nullptr && state->hot) {
                    state->hot = false;
                    redraw(window);
                }
            }
            return 0;
        case BM_GETSTATE:
            return (state->pushed ? BST_PUSHED : 0) | (state->focused ? BST_FOCUS : 0);
        case BM_SETSTATE:
            // Changes the appearance only: no press begins and the parent is not notified.
            state->pushed = wParam != 0;
            redraw(window);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

// Must run before the first button is created. The extra bytes hold the state pointer that stateOf
// reads at offset 0. The class does not ask for double-click messages, so the second press of a
// quick pair arrives as another WM_LBUTTONDOWN and clicks too.
void registerButtonClass() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = buttonProcedure;
    windowClass.cbWndExtra = sizeof(void*);
    windowClass.hInstance = nullptr;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = "BUTTON";
    RegisterClassA(&windowClass);
}

}  // namespace platform
