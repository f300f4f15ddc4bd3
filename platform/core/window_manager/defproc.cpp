// What DefWindowProcA does for the messages a window procedure passes on.
#include <cstring>

#include "focus.h"
#include "gdi.h"
#include "input.h"
#include "layer_state.h"
#include "menu_bar_owner.h"
#include "messages.h"
#include "system_controls.h"

using namespace platform;

namespace {

// Alt and a key, which the menus take: Space for the window menu, a letter for the bar.
void trackMenuKey(Window* top, unsigned char key) {
    if (const SystemControls* controls = systemControls()) controls->trackMenuKey(top->handle, key);
}

// The system commands the display carries out for a top-level window.
void startWindowOperation(Window* top, WindowOperation operation) {
    if (top->surface != 0) backend().startWindowOperation(top->surface, operation);
}

LRESULT copyText(const std::string& text, WPARAM count, LPARAM buffer) {
    // A count that went negative on its way into WPARAM copies nothing, as zero does.
    if (static_cast<intptr_t>(count) <= 0 || buffer == 0) return 0;
    size_t length = std::min(text.size(), static_cast<size_t>(count) - 1);
    char* out = reinterpret_cast<char*>(buffer);
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
    return static_cast<LRESULT>(length);
}

// The window inside `top` that last had the focus, when it can still take it; else `top`.
// Windows gives a plain window the focus itself and leaves the rest to the program; the
// layer brings the focus back to where the person left it, as a dialog box does.
HWND focusToRestore(Window* top) {
    Window* last = findWindow(top->lastFocus);
    if (last == nullptr || last == top || last->destroying || !isShowing(last) ||
        !isWithin(last, top) || !acceptsInput(last))
        return top->handle;
    return last->handle;
}

// WM_CONTEXTMENU at the screen point of a client point, or at -1 from the keyboard. A window
// manager may have moved the window without telling: its place is asked of the display
// first, so the menu opens where the pointer or the caret really is.
void askForContextMenu(Window* window, const POINT* clientPoint) {
    HWND handle = window->handle;
    takeDisplayPlace(topLevelOf(window));
    LPARAM where = -1;
    if (clientPoint != nullptr) {
        POINT point = *clientPoint;
        ClientToScreen(handle, &point);
        where = MAKELPARAM(point.x, point.y);
    }
    if ((window = findWindow(handle)) != nullptr)
        sendMessage(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(handle), where);
}

LRESULT setCursor(Window* window, WPARAM under, LPARAM lParam) {
    // The parent has the first word; a TRUE from it settles the shape.
    if (window->parent != nullptr && sendMessage(window->parent, WM_SETCURSOR, under, lParam))
        return TRUE;
    int hit = static_cast<short>(LOWORD(lParam));
    if (hit != HTCLIENT) {
        SetCursor(arrowCursor());
        return FALSE;
    }
    // A parent asked on behalf of its child leaves the child to choose.
    if (reinterpret_cast<HWND>(under) != window->handle) return FALSE;
    // A class without a cursor leaves the last shape on Windows, often the I-beam of a
    // field the pointer came from; the layer shows the arrow there instead.
    HCURSOR cursor = window->windowClass->cursor;
    SetCursor(cursor != nullptr ? cursor : arrowCursor());
    return TRUE;
}

LRESULT eraseBackground(Window* window, HDC dc) {
    COLORREF colour;
    HBRUSH brush = window->windowClass->background;
    if (brush == nullptr || !brushColour(brush, colour)) return 0;
    RECT box;
    GetClipBox(dc, &box);
    FillRect(dc, &box, brush);
    return 1;
}

LRESULT systemCommand(Window* window, WPARAM command, LPARAM lParam) {
    Window* top = topLevelOf(window);
    switch (command & 0xFFF0) {
        case SC_CLOSE:
            sendMessage(top, WM_CLOSE, 0, 0);
            return 0;
        case SC_KEYMENU:
            // The key that came with Alt, or none for Alt alone and F10.
            if (lParam != 0)
                trackMenuKey(top, static_cast<unsigned char>(lParam));
            else
                trackMenuBar(top, 0, false);
            return 0;
        case SC_MINIMIZE:
            startWindowOperation(top, WindowOperation::Minimize);
            return 0;
        case SC_MOVE:
            startWindowOperation(top, WindowOperation::Move);
            return 0;
        case SC_SIZE:
            startWindowOperation(top, WindowOperation::Size);
            return 0;
        default:
            return 0;
    }
}

LRESULT systemKey(Window* window, UINT message, WPARAM key, LPARAM lParam) {
    Window* top = topLevelOf(window);
    bool down = message == WM_SYSKEYDOWN;
    if (down) {
        bool repeat = (lParam & (LPARAM{1} << 30)) != 0;
        if (key == VK_MENU && !repeat) windowManagerState().input.altAlone = true;
        if (key != VK_MENU) windowManagerState().input.altAlone = false;
        if (key == VK_F4 && (lParam & (LPARAM{1} << 29))) {
            postMessage(top->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        }
        if (key == VK_F10 && GetKeyState(VK_SHIFT) < 0) {
            askForContextMenu(window, nullptr);
            return 0;
        }
        if (key == VK_F10) {
            postMessage(top->handle, WM_SYSCOMMAND, SC_KEYMENU, 0);
            return 0;
        }
        return 0;
    }
    if (key == VK_MENU && windowManagerState().input.altAlone) {
        windowManagerState().input.altAlone = false;
        postMessage(top->handle, WM_SYSCOMMAND, SC_KEYMENU, 0);
    }
    return 0;
}

}  // namespace

LRESULT WINAPI DefWindowProcA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = findWindow(handle);
    if (window == nullptr) return 0;
    switch (message) {
        case WM_NCCREATE: {
            auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
            if (create != nullptr && create->lpszName != nullptr) window->text = create->lpszName;
            return TRUE;
        }
        case WM_CLOSE:
            DestroyWindow(handle);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            BeginPaint(handle, &paint);
            EndPaint(handle, &paint);
            return 0;
        }
        case WM_ERASEBKGND:
            return eraseBackground(window, reinterpret_cast<HDC>(wParam));
        case WM_SETTEXT: {
            const char* text = reinterpret_cast<const char*>(lParam);
            window->text = text != nullptr ? text : "";
            if (window->parent == nullptr && window->surface != 0)
                backend().setTitle(window->surface, window->text);
            return TRUE;
        }
        case WM_GETTEXT:
            return copyText(window->text, wParam, lParam);
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(window->text.size());
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE && !window->iconic &&
                !isWithin(focusWindow(), window))
                SetFocus(focusToRestore(window));
            return 0;
        case WM_SYSCOMMAND:
            return systemCommand(window, wParam, lParam);
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
            return systemKey(window, message, wParam, lParam);
        case WM_KEYDOWN:
            windowManagerState().input.altAlone = false;
            return 0;
        case WM_KEYUP:
            // The Menu key asks for the context menu when it comes up, as on Windows.
            if (wParam == VK_APPS) askForContextMenu(window, nullptr);
            return 0;
        case WM_RBUTTONUP: {
            POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            askForContextMenu(window, &point);
            return 0;
        }
        case WM_CONTEXTMENU:
            // A child without a menu of its own passes the request to its parent.
            if (window->parent != nullptr) sendMessage(window->parent, message, wParam, lParam);
            return 0;
        case WM_SETCURSOR:
            return setCursor(window, wParam, lParam);
        case WM_SYSCHAR:
            // With Alt the menus take the key; else it is refused with a beep.
            if (lParam & (LPARAM{1} << 29))
                sendMessage(topLevelOf(window), WM_SYSCOMMAND, SC_KEYMENU,
                            static_cast<LPARAM>(wParam & 0xFF));
            else
                backend().beep();
            return 0;
        case WM_MENUCHAR:
            return MAKELONG(0, MNC_IGNORE);  // the menu beeps and goes on
        case WM_NCLBUTTONDOWN:
            if (wParam == HTMENU && window->parent == nullptr && window->menu != nullptr) {
                Rect content = contentRect(window);
                int item = menuBarItemAt(window, static_cast<short>(LOWORD(lParam)) - content.left,
                                         static_cast<short>(HIWORD(lParam)) - content.top);
                if (item >= 0) trackMenuBar(window, item, true);
            }
            return 0;
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            SetBkColor(dc, GetSysColor(message == WM_CTLCOLOREDIT ? COLOR_WINDOW : COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(
                GetSysColorBrush(message == WM_CTLCOLOREDIT ? COLOR_WINDOW : COLOR_BTNFACE));
        }
        case WM_MOUSEACTIVATE:
            return 1;  // MA_ACTIVATE
        default:
            return 0;
    }
}
