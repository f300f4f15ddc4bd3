// The system EDIT class: a single-line entry field written as a window procedure over the
// public API, the way the Windows control is.
#include "edit.h"

#include "clipboard.h"
#include "controls.h"

namespace platform {

namespace {

// The limit that EM_LIMITTEXT with 0 asks for.
constexpr size_t maximumLimit = 0x7FFFFFFE;

// The control's own timer, which blinks its caret.
constexpr UINT_PTR caretTimer = 1;

// The character boundary nearest to a client x coordinate. Widths grow with the prefix
// length, so a binary search finds the first boundary at or right of x.
size_t positionAt(HWND window, const EditState& state, int x) {
    // With characters 7 pixels wide in "abc", x = 12 gives target 10: middle 1 (7) moves low to 2,
    // middle 2 (14) moves high to 2, and the search ends at boundary 2.
    Measure measure(window);
    int target = x - editLeftMargin;
    size_t low = 0;
    size_t high = state.text.size();
    while (low < high) {
        size_t middle = low + (high - low) / 2;
        if (measure.width(state.text, middle) < target)
            low = middle + 1;
        else
            high = middle;
    }
    // The search gives the boundary at the right of the point, so the one before it may be nearer.
    // In the same example 10 - 7 = 3 is no more than 14 - 10 = 4, so the result is 1; a tie goes
    // left. Past the end of the text the right-hand difference is negative and the end stays.
    if (low > 0) {
        int right = measure.width(state.text, low);
        int left = measure.width(state.text, low - 1);
        if (target - left <= right - target) return low - 1;
    }
    return low;
}

// The character whose cell holds a client x coordinate; the last one right of the text.
size_t characterAt(HWND window, const EditState& state, int x) {
    // Finds a cell, not a boundary: with 7-pixel characters x = 15 is 13 past the margin, which is
    // character 1 here although positionAt gives boundary 2. Empty text gives 0, which is then no
    // valid character.
    Measure measure(window);
    size_t index = 0;
    while (index + 1 < state.text.size() &&
           measure.width(state.text, index + 1) <= x - editLeftMargin)
        ++index;
    return index;
}

// No background erase is asked for, because paint fills the whole client area. This only marks the
// window, so several calls in one handler lead to a single WM_PAINT.
void redraw(HWND window) {
    InvalidateRect(window, nullptr, FALSE);
}

// After a user action that may have selected text: the selection becomes the primary one.
void offerSelection(const EditState& state) {
    // An empty selection is not offered, so a plain click leaves the earlier primary selection in
    // place.
    if (state.hasSelection()) setPrimarySelection(state.selectedText());
}

// The caret shows solid again and starts a new blink period, as after every key and
// click. A blink time of INFINITE keeps it solid.
void restartBlink(HWND window) {
    // The state is looked up afresh instead of being passed in, since the handler that ran before
    // may have let the parent destroy the control.
    EditState* state = editStateOf(window);
    if (state == nullptr || !state->focused) return;
    if (!state->caretShown) {
        state->caretShown = true;
        redraw(window);
    }
    // Setting a timer whose number is already in use replaces it, which is what starts the period
    // anew.
    UINT blink = GetCaretBlinkTime();
    if (blink != INFINITE)
        SetTimer(window, caretTimer, blink, nullptr);
    else
        KillTimer(window, caretTimer);
}

void selectWordAt(HWND window, EditState& state, int x) {
    // With the empty text gone, characterAt returns a real character and character + 1 is at most
    // the text's length.
    if (state.text.empty()) return;
    size_t character = characterAt(window, state, x);
    size_t start = previousWordStart(state.text, character + 1);
    // The caret goes to the far end, so a later Shift+arrow moves that end while the word's start
    // stays fixed.
    state.anchor = start;
    state.caret = nextWordStart(state.text, start);
    redraw(window);
    offerSelection(state);
}

// Movement keys break out to the shared redraw at the end. Editing keys return at once, because
// the edit notifies the parent, which may destroy the control and with it the state.
LRESULT onKeyDown(HWND window, EditState& state, WPARAM key, LPARAM lParam) {
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool control = GetKeyState(VK_CONTROL) < 0;
    size_t length = state.text.size();
    switch (key) {
        case VK_LEFT:
            // Without Shift or Ctrl, an arrow on a selection only collapses it to the edge on that
            // side: with 1 to 4 selected, Left goes to 1 and Right to 4. The tests against 0 keep
            // the unsigned position from wrapping.
            if (control)
                state.moveTo(previousWordStart(state.text, state.caret), shift);
            else if (shift)
                state.moveTo(state.caret > 0 ? state.caret - 1 : 0, true);
            else if (state.hasSelection())
                state.moveTo(state.selectionStart(), false);
            else
                state.moveTo(state.caret > 0 ? state.caret - 1 : 0, false);
            break;
        case VK_RIGHT:
            if (control)
                state.moveTo(nextWordStart(state.text, state.caret), shift);
            else if (shift)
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
            // The shortcuts send messages to the window instead of calling the operation, so they
            // pass through the window procedure like a request from the program.
            if (shift && !control) return SendMessageA(window, WM_CUT, 0, 0);
            if (state.hasSelection()) {
                deleteSelection(window, state);
            } else if (state.caret < length) {
                // One character is deleted by selecting it first: in "abc" with the caret at 1 the
                // anchor goes to 2 and "b" is removed. At the end of the text nothing happens.
                state.anchor = state.caret + 1;
                deleteSelection(window, state);
            }
            return 0;
        case VK_INSERT:
            if (control && !shift) return SendMessageA(window, WM_COPY, 0, 0);
            if (shift && !control) return SendMessageA(window, WM_PASTE, 0, 0);
            return 0;
        default:
            return DefWindowProcA(window, WM_KEYDOWN, key, lParam);
    }
    redraw(window);
    // Only the movement keys get here, and they send no notification, so the state is still valid.
    if (shift) offerSelection(state);
    return 0;
}

LRESULT onChar(HWND window, EditState& state, WPARAM wParam, LPARAM lParam) {
    // The unsigned type matters for the range test below: a byte such as 0xE9 would be negative as
    // a signed char and be taken for a control character.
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
        case 0x1A:  // Ctrl+Z
            return SendMessageA(window, WM_UNDO, 0, 0);
        case VK_BACK:
            if (state.hasSelection()) {
                deleteSelection(window, state);
            } else if (state.caret > 0) {
                // As for Delete, but toward the left: in "abc" with the caret at 2 the anchor goes
                // to 1 and "b" is removed.
                state.anchor = state.caret - 1;
                deleteSelection(window, state);
            }
            return 0;
        default:
            break;
    }
    // Control codes without a case above, Tab and Enter among them, go to the default handling and
    // do not enter the text.
    if (character < 0x20 || character == 0x7F)
        return DefWindowProcA(window, WM_CHAR, wParam, lParam);
    typeText(window, state, std::string(1, static_cast<char>(character)));
    return 0;
}

// Draws the text in up to three runs, before, inside and after the selection, then the caret on
// top. With 1 to 3 selected in "hello" the runs are "h", "el" and "lo", each placed by the width
// of the text before it.
void paint(HWND window, const EditState& state) {
    PAINTSTRUCT ps;
    // BeginPaint also validates the window; without it and the matching EndPaint, WM_PAINT would
    // keep coming.
    HDC dc = BeginPaint(window, &ps);
    // The parent chooses the colours; its default answer is the window colours.
    HWND parent = GetParent(window);
    HBRUSH background = nullptr;
    if (parent != nullptr)
        background = reinterpret_cast<HBRUSH>(SendMessageA(parent, WM_CTLCOLOREDIT,
                                                           reinterpret_cast<WPARAM>(dc),
                                                           reinterpret_cast<LPARAM>(window)));
    // Reached without a parent or when the parent returns no brush. A parent that does return one
    // has set its text colours in the device context itself.
    if (background == nullptr) {
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        background = GetSysColorBrush(COLOR_WINDOW);
    }
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, background);
    // The highlight behind selected text is just the opaque background of its characters, so the
    // mode is set after the parent had its chance to change it.
    SetBkMode(dc, OPAQUE);

    const std::string& text = state.text;
    auto widthOf = [&](size_t length) {
        SIZE size{0, 0};
        GetTextExtentPoint32A(dc, text.data(), static_cast<int>(length), &size);
        return static_cast<int>(size.cx);
    };
    // Unfocused, the selection is hidden, as without ES_NOHIDESEL.
    size_t start = state.focused ? state.selectionStart() : 0;
    // Unfocused, both ends are 0: the first two runs are empty and the last one draws the whole
    // text.
    size_t end = state.focused ? state.selectionEnd() : 0;
    TextOutA(dc, editLeftMargin, editTopMargin, text.data(), static_cast<int>(start));
    if (end > start) {
        COLORREF textColour = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        COLORREF backgroundColour = SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
        TextOutA(dc, editLeftMargin + widthOf(start), editTopMargin, text.data() + start,
                 static_cast<int>(end - start));
        // The parent's colours are put back for the last run, and for the caret, which reads its
        // colour from the device context.
        SetTextColor(dc, textColour);
        SetBkColor(dc, backgroundColour);
    }
    TextOutA(dc, editLeftMargin + widthOf(end), editTopMargin, text.data() + end,
             static_cast<int>(text.size() - end));

    if (state.focused && state.caretShown) {
        TEXTMETRICA metrics;
        GetTextMetricsA(dc, &metrics);
        // The caret takes the text colour the parent chose.
        COLORREF textColour = SetTextColor(dc, 0);
        // Setting a colour returns the one before it, so the call above serves only to read the
        // colour and this one restores it.
        SetTextColor(dc, textColour);
        HBRUSH caretBrush = CreateSolidBrush(textColour);
        int x = editLeftMargin + widthOf(state.caret);
        RECT caret{x, editTopMargin, x + 1, editTopMargin + metrics.tmHeight};
        FillRect(dc, &caret, caretBrush);
        // Only the caret brush was created here. The background brush belongs to the parent or the
        // system and must not be deleted.
        DeleteObject(reinterpret_cast<HGDIOBJ>(caretBrush));
    }
    EndPaint(window, &ps);
}

// Clamps an EM_SETSEL position: -1 and anything past the end mean the end.
size_t selectionPosition(WPARAM value, size_t length) {
    // Narrowing to 32 bits first lets -1 be seen as negative whatever the width of the parameter.
    // For a length of 5, 3 stays 3, while 9 and -1 both give 5.
    LONG position = static_cast<LONG>(value);
    if (position < 0 || static_cast<size_t>(position) > length) return length;
    return static_cast<size_t>(position);
}

// A click takes the focus first; the control may be gone when that returns.
EditState* focusForClick(HWND window) {
    // SetFocus runs the WM_SETFOCUS handler before it returns, and that notifies the parent.
    // Callers must go on with the pointer returned here, not the one they had, and stop when it is
    // null.
    if (GetFocus() != window) SetFocus(window);
    return editStateOf(window);
}

// Expects a state that is not null. A case that notifies the parent does so as its last use of the
// state, and a new case has to keep to that order.
LRESULT handle(HWND window, EditState* state, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            paint(window, *state);
            return 0;
        case WM_ERASEBKGND:
            return 1;  // the paint fills the whole client area itself
        case WM_GETDLGCODE:
            // In a dialog this keeps characters and arrow keys for the field, while Tab and Enter
            // stay with the dialog.
            return DLGC_WANTCHARS | DLGC_WANTARROWS;
        case WM_SETTEXT: {
            const char* text = reinterpret_cast<const char*>(lParam);
            // The limit holds only for what the user enters, not for text set this way,
            // and the new text cannot be undone.
            state->text = text != nullptr ? text : "";
            // The old positions may lie beyond the end of the new text, so both go to 0 before
            // anything uses them.
            state->moveTo(0, false);
            forgetUndo(*state);
            notifyChange(window);
            return TRUE;
        }
        case WM_GETTEXT: {
            // The count arrives as GetWindowTextA's int: zero or less copies nothing.
            int count = static_cast<int>(static_cast<LONG>(wParam));
            char* buffer = reinterpret_cast<char*>(lParam);
            if (count <= 0 || buffer == nullptr) return 0;
            // One byte of the count is kept for the terminator, which copy does not write: a count
            // of 4 on "hello" gives "hel" and returns 3.
            size_t length = std::min(state->text.size(), static_cast<size_t>(count) - 1);
            state->text.copy(buffer, length);
            buffer[length] = '\0';
            return static_cast<LRESULT>(length);
        }
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(state->text.size());
        case EM_LIMITTEXT:
            // Only the number is stored; text already longer than the new limit is not cut.
            state->limit = wParam == 0 ? maximumLimit : std::min<size_t>(wParam, maximumLimit);
            return 0;
        case EM_GETLIMITTEXT:
            return static_cast<LRESULT>(state->limit);
        case EM_GETSEL: {
            DWORD start = static_cast<DWORD>(state->selectionStart());
            DWORD end = static_cast<DWORD>(state->selectionEnd());
            if (wParam != 0) *reinterpret_cast<DWORD*>(wParam) = start;
            if (lParam != 0) *reinterpret_cast<DWORD*>(lParam) = end;
            // The packed result has 16 bits for each end, so a position above 65535 makes it -1;
            // the two pointers still receive the full values.
            return start > 0xFFFF || end > 0xFFFF ? -1 : MAKELONG(start, end);
        }
        case EM_SETSEL: {
            size_t length = state->text.size();
            if (static_cast<LONG>(wParam) == -1) {
                state->anchor = state->caret;  // -1 only removes the selection
            } else {
                // The order of the two values is kept, so a start greater than the end leaves the
                // caret at the left. The pair 0 and -1 selects everything.
                state->anchor = selectionPosition(wParam, length);
                state->caret = selectionPosition(static_cast<WPARAM>(lParam), length);
            }
            redraw(window);
            return 0;
        }
        case EM_CANUNDO:
            return state->canUndo ? TRUE : FALSE;
        case EM_UNDO:
        case WM_UNDO:
            return undoLastChange(window, *state) ? TRUE : FALSE;
        case EM_EMPTYUNDOBUFFER:
            forgetUndo(*state);
            return 0;
        case WM_COPY:
            copySelection(*state);
            return 0;
        case WM_CUT:
            cutSelection(window, *state);
            return 0;
        case WM_CLEAR:
            deleteSelection(window, *state);
            return 0;
        case WM_PASTE:
            // The last argument picks the source: false for the clipboard, true for the primary
            // selection.
            pasteText(window, *state, false);
            return 0;
        case WM_KEYDOWN:
            return onKeyDown(window, *state, wParam, lParam);
        case WM_CHAR:
            return onChar(window, *state, wParam, lParam);
        // Bit 29 of lParam is set while Alt is held, which tells Alt+Backspace from other system
        // keys.
        case WM_SYSKEYDOWN:
            // Alt+Backspace undoes, an older shortcut than Ctrl+Z.
            if (wParam == VK_BACK && (lParam & (LPARAM{1} << 29)))
                return SendMessageA(window, WM_UNDO, 0, 0);
            return DefWindowProcA(window, message, wParam, lParam);
        case WM_SYSCHAR:
            // The key press has already done the undo, so the character that follows it is
            // swallowed here.
            if (wParam == VK_BACK) return 0;
            return DefWindowProcA(window, message, wParam, lParam);
        case WM_LBUTTONDOWN: {
            if ((state = focusForClick(window)) == nullptr) return 0;
            // The coordinate is signed, since a captured drag can go left of the window: 0xFFFB
            // must read as -5, not 65531.
            int x = static_cast<short>(LOWORD(lParam));
            state->moveTo(positionAt(window, *state, x), (wParam & MK_SHIFT) != 0);
            state->dragging = true;
            // With the capture, moves and the button's release arrive even when the pointer is
            // outside the control.
            SetCapture(window);
            redraw(window);
            return 0;
        }
        case WM_LBUTTONDBLCLK:
            if ((state = focusForClick(window)) == nullptr) return 0;
            // Dragging is not turned on, so moving the mouse afterwards leaves the selected word
            // as it is.
            selectWordAt(window, *state, static_cast<short>(LOWORD(lParam)));
            return 0;
        case WM_MOUSEMOVE:
            if (state->dragging) {
                int x = static_cast<short>(LOWORD(lParam));
                size_t position = positionAt(window, *state, x);
                // Moves within the same boundary cause no repaint.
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
                // The selection is offered once, when the drag ends, not at each step of it.
                offerSelection(*state);
            }
            return 0;
        // Another window may take the capture in mid-drag; the button's release would then not
        // arrive here to end it.
        case WM_CAPTURECHANGED:
            state->dragging = false;
            return 0;
        case WM_MBUTTONDOWN: {
            // The X11 custom: the middle button pastes the primary selection where it points.
            if ((state = focusForClick(window)) == nullptr) return 0;
            int x = static_cast<short>(LOWORD(lParam));
            // Moving without extending drops the selection, so the paste goes in at the pointer
            // and does not replace selected text.
            state->moveTo(positionAt(window, *state, x), false);
            redraw(window);
            pasteText(window, *state, true);
            return 0;
        }
        case WM_RBUTTONDOWN:
            // The right button leaves the selection alone, for the menu to act on.
            focusForClick(window);
            return 0;
        case WM_CONTEXTMENU:
            showEditMenu(window, lParam);
            return 0;
        case WM_TIMER:
            if (wParam != caretTimer) return 0;
            state->caretShown = !state->caretShown;
            redraw(window);
            return 0;
        case WM_SETFOCUS:
            state->focused = true;
            // The blink timer is not started here: editProcedure calls restartBlink once this
            // handler has returned.
            state->caretShown = true;
            redraw(window);
            notifyParent(window, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            // Cleared before the parent is notified, so a restartBlink from then on returns early
            // and does not bring the timer back.
            state->focused = false;
            KillTimer(window, caretTimer);
            if (state->dragging) {
                state->dragging = false;
                // The capture is released only if this window still holds it, so that another
                // window's is not taken away.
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

// Whether the message is one after which the caret shows solid again.
bool restartsBlink(UINT message) {
    // WM_TIMER has to stay out of this list: each tick that hides the caret would show it again at
    // once, and it would not blink.
    switch (message) {
        case WM_SETFOCUS:
        case WM_KEYDOWN:
        case WM_CHAR:
        case WM_SYSKEYDOWN:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_UNDO:
        case EM_UNDO:
        case WM_CUT:
        case WM_CLEAR:
        case WM_PASTE:
        case EM_SETSEL:
        case WM_SETTEXT:
            return true;
        default:
            return false;
    }
}

// Owns the control's state from WM_NCCREATE to WM_NCDESTROY, and passes the messages between them
// to handle.
LRESULT CALLBACK editProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    EditState* state = editStateOf(window);
    if (message == WM_NCCREATE) {
        state = new EditState;
        auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // The window's title becomes the first text directly, without the notifications that
        // WM_SETTEXT sends.
        if (create != nullptr && create->lpszName != nullptr) state->text = create->lpszName;
        SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(state));
        return DefWindowProcA(window, message, wParam, lParam);
    }
    // Covers messages that arrive before WM_NCCREATE or after the state is gone.
    if (state == nullptr) return DefWindowProcA(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // The slot is emptied before the delete, so a later lookup finds null and not a dangling
        // pointer.
        SetWindowLongPtrA(window, 0, 0);
        delete state;
        return DefWindowProcA(window, message, wParam, lParam);
    }
    LRESULT result = handle(window, state, message, wParam, lParam);
    // The state may have been deleted during handle, so only the window handle is used from here
    // on.
    if (restartsBlink(message)) restartBlink(window);
    return result;
}

}  // namespace

// Reads the window's extra bytes, which start out as zero, so the result is null until WM_NCCREATE
// has stored the state. It does not check the class: the window must be an EDIT control.
EditState* editStateOf(HWND window) {
    return reinterpret_cast<EditState*>(GetWindowLongPtrA(window, 0));
}

bool editView(HWND window, EditView& view) {
    // The procedure identifies the class. Without this test, another window's extra bytes could be
    // taken for a pointer to an EditState.
    if (GetWindowLongPtrA(window, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(editProcedure))
        return false;
    EditState* state = editStateOf(window);
    if (state == nullptr) return false;
    view.text = state->text;
    view.anchor = state->anchor;
    view.caret = state->caret;
    return true;
}

Rect editCharacterBox(HWND window, size_t offset) {
    EditState* state = editStateOf(window);
    if (state == nullptr) return {};
    offset = std::min(offset, state->text.size());
    Measure measure(window);
    // Both edges come from prefix widths, as in paint. With 7-pixel characters in "abc", offset 1
    // spans 9 to 16, and offset 3, the end, gives the one-pixel caret cell 23 to 24.
    int left = editLeftMargin + measure.width(state->text, offset);
    int right = offset < state->text.size()
                    ? editLeftMargin + measure.width(state->text, offset + 1)
                    : left + 1;
    TEXTMETRICA metrics{};
    HDC dc = GetDC(window);
    GetTextMetricsA(dc, &metrics);
    ReleaseDC(window, dc);
    return Rect{left, editTopMargin, right, editTopMargin + static_cast<int>(metrics.tmHeight)};
}

size_t editPositionAt(HWND window, int x) {
    EditState* state = editStateOf(window);
    return state != nullptr ? positionAt(window, *state, x) : 0;
}

void registerEditClass() {
    WNDCLASSA windowClass{};
    // Double-clicks select words.
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = editProcedure;
    // Room for the state pointer that editStateOf reads at offset 0.
    windowClass.cbWndExtra = sizeof(void*);
    windowClass.hInstance = nullptr;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_IBEAM);
    windowClass.lpszClassName = "EDIT";
    RegisterClassA(&windowClass);
}

}  // namespace platform
