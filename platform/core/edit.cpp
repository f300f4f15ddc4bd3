// The system EDIT class: a single-line entry field written as a window procedure over the
// public API, the way the Windows control is.
#include <windows.h>

#include <algorithm>
#include <string>

#include "clipboard.h"
#include "controls.h"

namespace platform {

namespace {

// The default limit before EM_LIMITTEXT, and the one that a limit of 0 asks for.
constexpr size_t defaultLimit = 32767;
constexpr size_t maximumLimit = 0x7FFFFFFE;

// The text sits a pixel below the top of the client area, inset from the sides.
constexpr int leftMargin = 2;
constexpr int rightMargin = 2;
constexpr int topMargin = 1;

struct EditState {
    std::string text;
    size_t anchor = 0;  // the fixed end of the selection
    size_t caret = 0;   // the moving end, where the caret is drawn
    size_t limit = defaultLimit;
    bool focused = false;
    bool dragging = false;

    size_t selectionStart() const { return std::min(anchor, caret); }
    size_t selectionEnd() const { return std::max(anchor, caret); }
    bool hasSelection() const { return anchor != caret; }
    void moveTo(size_t position, bool extend) {
        caret = position;
        if (!extend) anchor = position;
    }
};

EditState* stateOf(HWND window) {
    return reinterpret_cast<EditState*>(GetWindowLongPtrA(window, 0));
}

// A device context held for the length of one handler, for measuring text.
class Measure {
  public:
    explicit Measure(HWND window) : window_(window), dc_(GetDC(window)) {}
    ~Measure() { ReleaseDC(window_, dc_); }
    Measure(const Measure&) = delete;
    Measure& operator=(const Measure&) = delete;

    int width(const std::string& text, size_t length) {
        SIZE size{0, 0};
        GetTextExtentPoint32A(dc_, text.data(), static_cast<int>(length), &size);
        return size.cx;
    }
    int width(const std::string& text) { return width(text, text.size()); }

  private:
    HWND window_;
    HDC dc_;
};

int textAreaWidth(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    return client.right - client.left - leftMargin - rightMargin;
}

// The character boundary nearest to a client x coordinate. Widths grow with the prefix
// length, so a binary search finds the first boundary at or right of x.
size_t positionAt(HWND window, const EditState& state, int x) {
    Measure measure(window);
    int target = x - leftMargin;
    size_t low = 0;
    size_t high = state.text.size();
    while (low < high) {
        size_t middle = low + (high - low) / 2;
        if (measure.width(state.text, middle) < target)
            low = middle + 1;
        else
            high = middle;
    }
    if (low > 0) {
        int right = measure.width(state.text, low);
        int left = measure.width(state.text, low - 1);
        if (target - left <= right - target) return low - 1;
    }
    return low;
}

void notifyParent(HWND window, WORD code) {
    HWND parent = GetParent(window);
    if (parent == nullptr) return;
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), code),
                 reinterpret_cast<LPARAM>(window));
}

void redraw(HWND window) {
    InvalidateRect(window, nullptr, FALSE);
}

// After a user action that may have selected text: the selection becomes the primary one.
void offerSelection(const EditState& state) {
    if (state.hasSelection())
        setPrimarySelection(state.text.substr(state.selectionStart(),
                                              state.selectionEnd() - state.selectionStart()));
}

// Puts `insert` in place of the selection and the caret after it. Notifications come last,
// since the parent may destroy the control while handling them.
void replaceSelection(HWND window, EditState& state, const std::string& insert) {
    size_t start = state.selectionStart();
    state.text.replace(start, state.selectionEnd() - start, insert);
    state.moveTo(start + insert.size(), false);
    redraw(window);
    notifyParent(window, EN_UPDATE);
    notifyParent(window, EN_CHANGE);
}

void refuseInsertion(HWND window) {
    MessageBeep(MB_OK);
    notifyParent(window, EN_MAXTEXT);
}

// How much of `insert` the limit and, without automatic scrolling, the width allow.
size_t insertableCount(HWND window, const EditState& state, const std::string& insert) {
    size_t kept = state.text.size() - (state.selectionEnd() - state.selectionStart());
    size_t room = state.limit > kept ? state.limit - kept : 0;
    size_t count = std::min(insert.size(), room);
    if ((GetWindowLongA(window, GWL_STYLE) & ES_AUTOHSCROLL) == 0 && count > 0) {
        Measure measure(window);
        int available = textAreaWidth(window);
        std::string result = state.text;
        size_t start = state.selectionStart();
        result.erase(start, state.selectionEnd() - start);
        auto fits = [&](size_t n) {
            std::string candidate = result;
            candidate.insert(start, insert, 0, n);
            return measure.width(candidate) <= available;
        };
        // Longer insertions are never narrower, so the count that fits is found by halving.
        if (!fits(count)) {
            size_t low = 0;
            size_t high = count - 1;
            while (low < high) {
                size_t middle = low + (high - low + 1) / 2;
                if (fits(middle))
                    low = middle;
                else
                    high = middle - 1;
            }
            count = low;
        }
    }
    return count;
}

// Inserts as much of `insert` as fits. A shortened insertion beeps and tells the parent,
// as typing past the limit does.
void insertText(HWND window, EditState& state, const std::string& insert) {
    if (insert.empty()) return;
    size_t count = insertableCount(window, state, insert);
    if (count == 0) {
        refuseInsertion(window);
        return;
    }
    bool shortened = count < insert.size();
    replaceSelection(window, state, insert.substr(0, count));
    if (shortened && IsWindow(window)) refuseInsertion(window);
}

// Pasted text keeps its first line only, without control characters. NUL stands for a
// character the display could not give in 8 bits and stays, so that the paste can see it.
std::string pastable(const std::string& text) {
    std::string line;
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte == '\r' || byte == '\n') break;
        if (byte == 0 || (byte >= 0x20 && byte != 0x7F)) line += c;
    }
    return line;
}

void paste(HWND window, EditState& state, bool primary) {
    std::string text;
    bool available = primary ? primarySelection(text) : clipboardText(text);
    if (!available) return;
    std::string line = pastable(text);
    // A character the field cannot hold refuses the paste only when the field would keep it.
    size_t unknown = line.find('\0');
    if (unknown != std::string::npos && unknown < insertableCount(window, state, line)) {
        MessageBeep(MB_OK);
        return;
    }
    insertText(window, state, line);
}

void copySelection(const EditState& state) {
    if (state.hasSelection())
        setClipboardText(state.text.substr(state.selectionStart(),
                                           state.selectionEnd() - state.selectionStart()));
}

void deleteSelection(HWND window, EditState& state) {
    if (state.hasSelection()) replaceSelection(window, state, std::string());
}

LRESULT onKeyDown(HWND window, EditState& state, WPARAM key, LPARAM lParam) {
    bool shift = GetKeyState(VK_SHIFT) < 0;
    size_t length = state.text.size();
    switch (key) {
        case VK_LEFT:
            if (shift)
                state.moveTo(state.caret > 0 ? state.caret - 1 : 0, true);
            else if (state.hasSelection())
                state.moveTo(state.selectionStart(), false);
            else
                state.moveTo(state.caret > 0 ? state.caret - 1 : 0, false);
            break;
        case VK_RIGHT:
            if (shift)
                state.moveTo(std::min(state.caret + 1, length), true);
            else if (state.hasSelection())
                state.moveTo(state.selectionEnd(), false);
            else
                state.moveTo(std::min(state.caret + 1, length), false);
            break;
        case VK_HOME:
            state.moveTo(0, shift);
            break;
        case VK_END:
            state.moveTo(length, shift);
            break;
        case VK_DELETE:
            if (state.hasSelection()) {
                deleteSelection(window, state);
            } else if (state.caret < length) {
                state.anchor = state.caret + 1;
                deleteSelection(window, state);
            }
            return 0;
        default:
            return DefWindowProcA(window, WM_KEYDOWN, key, lParam);
    }
    redraw(window);
    if (shift) offerSelection(state);
    return 0;
}

LRESULT onChar(HWND window, EditState& state, WPARAM wParam, LPARAM lParam) {
    unsigned char character = static_cast<unsigned char>(wParam);
    switch (character) {
        case 0x01:  // Ctrl+A
            state.anchor = 0;
            state.caret = state.text.size();
            redraw(window);
            offerSelection(state);
            return 0;
        case 0x03:  // Ctrl+C
            return SendMessageA(window, WM_COPY, 0, 0);
        case 0x16:  // Ctrl+V
            return SendMessageA(window, WM_PASTE, 0, 0);
        case 0x18:  // Ctrl+X
            return SendMessageA(window, WM_CUT, 0, 0);
        case VK_BACK:
            if (state.hasSelection()) {
                deleteSelection(window, state);
            } else if (state.caret > 0) {
                state.anchor = state.caret - 1;
                deleteSelection(window, state);
            }
            return 0;
        default:
            break;
    }
    if (character < 0x20 || character == 0x7F)
        return DefWindowProcA(window, WM_CHAR, wParam, lParam);
    insertText(window, state, std::string(1, static_cast<char>(character)));
    return 0;
}

void paint(HWND window, const EditState& state) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    // The parent chooses the colours; its default answer is the window colours.
    HWND parent = GetParent(window);
    HBRUSH background = nullptr;
    if (parent != nullptr)
        background = reinterpret_cast<HBRUSH>(SendMessageA(parent, WM_CTLCOLOREDIT,
                                                           reinterpret_cast<WPARAM>(dc),
                                                           reinterpret_cast<LPARAM>(window)));
    if (background == nullptr) {
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        background = GetSysColorBrush(COLOR_WINDOW);
    }
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, background);
    SetBkMode(dc, OPAQUE);

    const std::string& text = state.text;
    auto widthOf = [&](size_t length) {
        SIZE size{0, 0};
        GetTextExtentPoint32A(dc, text.data(), static_cast<int>(length), &size);
        return static_cast<int>(size.cx);
    };
    // Unfocused, the selection is hidden, as without ES_NOHIDESEL.
    size_t start = state.focused ? state.selectionStart() : 0;
    size_t end = state.focused ? state.selectionEnd() : 0;
    TextOutA(dc, leftMargin, topMargin, text.data(), static_cast<int>(start));
    if (end > start) {
        COLORREF textColour = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        COLORREF backgroundColour = SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
        TextOutA(dc, leftMargin + widthOf(start), topMargin, text.data() + start,
                 static_cast<int>(end - start));
        SetTextColor(dc, textColour);
        SetBkColor(dc, backgroundColour);
    }
    TextOutA(dc, leftMargin + widthOf(end), topMargin, text.data() + end,
             static_cast<int>(text.size() - end));

    if (state.focused) {
        TEXTMETRICA metrics;
        GetTextMetricsA(dc, &metrics);
        // The caret takes the text colour the parent chose.
        COLORREF textColour = SetTextColor(dc, 0);
        SetTextColor(dc, textColour);
        HBRUSH caretBrush = CreateSolidBrush(textColour);
        int x = leftMargin + widthOf(state.caret);
        RECT caret{x, topMargin, x + 1, topMargin + metrics.tmHeight};
        FillRect(dc, &caret, caretBrush);
        DeleteObject(reinterpret_cast<HGDIOBJ>(caretBrush));
    }
    EndPaint(window, &ps);
}

// Clamps an EM_SETSEL position: -1 and anything past the end mean the end.
size_t selectionPosition(WPARAM value, size_t length) {
    LONG position = static_cast<LONG>(value);
    if (position < 0 || static_cast<size_t>(position) > length) return length;
    return static_cast<size_t>(position);
}

LRESULT CALLBACK editProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    EditState* state = stateOf(window);
    if (message == WM_NCCREATE) {
        state = new EditState;
        auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        if (create != nullptr && create->lpszName != nullptr) state->text = create->lpszName;
        SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(state));
        return DefWindowProcA(window, message, wParam, lParam);
    }
    if (state == nullptr) return DefWindowProcA(window, message, wParam, lParam);

    switch (message) {
        case WM_NCDESTROY:
            SetWindowLongPtrA(window, 0, 0);
            delete state;
            return DefWindowProcA(window, message, wParam, lParam);
        case WM_PAINT:
            paint(window, *state);
            return 0;
        case WM_ERASEBKGND:
            return 1;  // the paint fills the whole client area itself
        case WM_GETDLGCODE:
            return DLGC_WANTCHARS | DLGC_WANTARROWS;
        case WM_SETTEXT: {
            const char* text = reinterpret_cast<const char*>(lParam);
            // The limit holds only for what the user enters, not for text set this way.
            state->text = text != nullptr ? text : "";
            state->moveTo(0, false);
            redraw(window);
            notifyParent(window, EN_UPDATE);
            notifyParent(window, EN_CHANGE);
            return TRUE;
        }
        case WM_GETTEXT: {
            // The count arrives as GetWindowTextA's int: zero or less copies nothing.
            int count = static_cast<int>(static_cast<LONG>(wParam));
            char* buffer = reinterpret_cast<char*>(lParam);
            if (count <= 0 || buffer == nullptr) return 0;
            size_t length = std::min(state->text.size(), static_cast<size_t>(count) - 1);
            state->text.copy(buffer, length);
            buffer[length] = '\0';
            return static_cast<LRESULT>(length);
        }
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(state->text.size());
        case EM_LIMITTEXT:
            state->limit = wParam == 0 ? maximumLimit : std::min<size_t>(wParam, maximumLimit);
            return 0;
        case EM_GETLIMITTEXT:
            return static_cast<LRESULT>(state->limit);
        case EM_GETSEL: {
            DWORD start = static_cast<DWORD>(state->selectionStart());
            DWORD end = static_cast<DWORD>(state->selectionEnd());
            if (wParam != 0) *reinterpret_cast<DWORD*>(wParam) = start;
            if (lParam != 0) *reinterpret_cast<DWORD*>(lParam) = end;
            return start > 0xFFFF || end > 0xFFFF ? -1 : MAKELONG(start, end);
        }
        case EM_SETSEL: {
            size_t length = state->text.size();
            if (static_cast<LONG>(wParam) == -1) {
                state->anchor = state->caret;  // -1 only removes the selection
            } else {
                state->anchor = selectionPosition(wParam, length);
                state->caret = selectionPosition(static_cast<WPARAM>(lParam), length);
            }
            redraw(window);
            return 0;
        }
        case WM_COPY:
            copySelection(*state);
            return 0;
        case WM_CUT:
            copySelection(*state);
            deleteSelection(window, *state);
            return 0;
        case WM_CLEAR:
            deleteSelection(window, *state);
            return 0;
        case WM_PASTE:
            paste(window, *state, false);
            return 0;
        case WM_KEYDOWN:
            return onKeyDown(window, *state, wParam, lParam);
        case WM_CHAR:
            return onChar(window, *state, wParam, lParam);
        case WM_LBUTTONDOWN: {
            if (GetFocus() != window) {
                SetFocus(window);
                if ((state = stateOf(window)) == nullptr) return 0;
            }
            int x = static_cast<short>(LOWORD(lParam));
            state->moveTo(positionAt(window, *state, x), (wParam & MK_SHIFT) != 0);
            state->dragging = true;
            SetCapture(window);
            redraw(window);
            return 0;
        }
        case WM_MOUSEMOVE:
            if (state->dragging) {
                int x = static_cast<short>(LOWORD(lParam));
                size_t position = positionAt(window, *state, x);
                if (position != state->caret) {
                    state->moveTo(position, true);
                    redraw(window);
                }
            }
            return 0;
        case WM_LBUTTONUP:
            if (state->dragging) {
                state->dragging = false;
                ReleaseCapture();
                offerSelection(*state);
            }
            return 0;
        case WM_CAPTURECHANGED:
            state->dragging = false;
            return 0;
        case WM_MBUTTONDOWN: {
            // The X11 custom: the middle button pastes the primary selection where it points.
            if (GetFocus() != window) {
                SetFocus(window);
                if ((state = stateOf(window)) == nullptr) return 0;
            }
            int x = static_cast<short>(LOWORD(lParam));
            state->moveTo(positionAt(window, *state, x), false);
            redraw(window);
            paste(window, *state, true);
            return 0;
        }
        case WM_SETFOCUS:
            state->focused = true;
            redraw(window);
            notifyParent(window, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            state->focused = false;
            if (state->dragging) {
                state->dragging = false;
                if (GetCapture() == window) ReleaseCapture();
            }
            redraw(window);
            notifyParent(window, EN_KILLFOCUS);
            return 0;
        case WM_ENABLE:
            redraw(window);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

void registerEditClass() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = editProcedure;
    windowClass.cbWndExtra = sizeof(void*);
    windowClass.hInstance = nullptr;
    windowClass.lpszClassName = "EDIT";
    RegisterClassA(&windowClass);
}

}  // namespace platform
