// A window's long values (style, identifier, user data, extra bytes) and its text.
#include "messages.h"
#include "window.h"

#include <cstring>

using namespace platform;

// Zero comes back both for a handle that is not a window and for a stored zero, so the result
// alone cannot tell failure from an empty value.
LONG_PTR WINAPI GetWindowLongPtrA(HWND handle, int index) {
    Window* window = findWindow(handle);
    if (window == nullptr) return 0;
    switch (index) {
        case GWL_STYLE:
            // The step through LONG sign-extends: a style with WS_POPUP, 0x80000000, comes back as
            // a negative LONG_PTR. Callers should narrow it to DWORD before comparing.
            return static_cast<LONG>(window->style);
        case GWL_EXSTYLE:
            return static_cast<LONG>(window->exStyle);
        case GWL_ID:
            return window->id;
        case GWLP_USERDATA:
            return window->userData;
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(window->procedure);
        default:
            // The negative test must come first: -1 cast to size_t plus 8 wraps round to 7 and
            // would pass the size test. With 16 extra bytes and an 8-byte LONG_PTR, index 8 is the
            // last accepted, since 9 + 8 exceeds 16.
            if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > window->extra.size())
                return 0;
            LONG_PTR value;
            // Copied bytewise because the index is a byte offset that need not be aligned for a
            // LONG_PTR.
            std::memcpy(&value, &window->extra[static_cast<size_t>(index)], sizeof value);
            return value;
    }
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND handle, int index, LONG_PTR value) {
    Window* window = findWindow(handle);
    if (window == nullptr) return 0;
    LONG_PTR previous = GetWindowLongPtrA(handle, index);
    switch (index) {
        case GWL_STYLE: {
            DWORD style = static_cast<DWORD>(value);
            bool maximizable = (style & WS_MAXIMIZEBOX) != 0;
            bool wasMaximizable = (window->style & WS_MAXIMIZEBOX) != 0;
            window->style = style;
            // WS_MAXIMIZEBOX has the same bit as WS_TABSTOP. A child has no surface, so toggling
            // its tab stop never reaches the display.
            if (window->surface != 0 && maximizable != wasMaximizable)
                backend().setMaximizable(window->surface, maximizable);
            break;
        }
        case GWL_EXSTYLE:
            window->exStyle = static_cast<DWORD>(value);
            break;
        case GWL_ID:
            window->id = static_cast<int>(value);
            break;
        case GWLP_USERDATA:
            window->userData = value;
            break;
        default:
            if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > window->extra.size())
                return 0;
            std::memcpy(&window->extra[static_cast<size_t>(index)], &value, sizeof value);
    }
    return previous;
}

LONG WINAPI GetWindowLongA(HWND handle, int index) {
    // Only the low 32 bits survive, so a pointer kept in the user data must be read through
    // GetWindowLongPtrA.
    return static_cast<LONG>(GetWindowLongPtrA(handle, index));
}

LONG WINAPI SetWindowLongA(HWND handle, int index, LONG value) {
    if (index == GWL_STYLE || index == GWL_EXSTYLE)
        return static_cast<LONG>(
            SetWindowLongPtrA(handle, index, static_cast<LONG_PTR>(static_cast<DWORD>(value))));
    return static_cast<LONG>(SetWindowLongPtrA(handle, index, value));
}

int WINAPI GetWindowTextA(HWND handle, LPSTR text, int count) {
    Window* window = findWindow(handle);
    if (window == nullptr || text == nullptr || count <= 0) return 0;
    // The text is asked for by message instead of being read from the Window, so the answer is the
    // window procedure's.
    return static_cast<int>(sendMessage(window, WM_GETTEXT, static_cast<WPARAM>(count),
                                        reinterpret_cast<LPARAM>(text)));
}

int WINAPI GetClassNameA(HWND handle, LPSTR name, int count) {
    Window* window = findWindow(handle);
    if (window == nullptr || window->windowClass == nullptr || name == nullptr || count <= 0)
        return 0;
    const std::string& className = window->windowClass->name;
    // The count includes the terminator: "Button" with a count of 4 gives "But" and returns 3.
    size_t length = std::min(className.size(), static_cast<size_t>(count) - 1);
    className.copy(name, length);
    name[length] = '\0';
    return static_cast<int>(length);
}

int WINAPI GetWindowTextLengthA(HWND handle) {
    Window* window = findWindow(handle);
    return window != nullptr ? static_cast<int>(sendMessage(window, WM_GETTEXTLENGTH, 0, 0)) : 0;
}

BOOL WINAPI SetWindowTextA(HWND handle, LPCSTR text) {
    Window* window = findWindow(handle);
    if (window == nullptr) return FALSE;
    return sendMessage(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) != 0;
}
