// The EDIT control's changes to its text: typing, cut and paste, deleting and undo.
#include "clipboard.h"
#include "edit.h"

namespace platform {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

int textAreaWidth(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    return client.right - client.left - editLeftMargin - editRightMargin;
}

// Puts `insert` in place of the selection and the caret after it, keeping what was there
// for undo unless the change joins the typing before it.
void replaceSelection(HWND window, EditState& state, const std::string& insert, bool typed) {
    bool joins = typed && state.typing && state.canUndo && !state.hasSelection() &&
                 state.caret == state.typingEnd;
    if (!joins) {
        state.undo = EditSnapshot{state.text, state.anchor, state.caret};
        state.canUndo = true;
    }
    size_t start = state.selectionStart();
    state.text.replace(start, state.selectionEnd() - start, insert);
    state.moveTo(start + insert.size(), false);
    state.typing = typed;
    state.typingEnd = state.caret;
    notifyChange(window);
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
void insertText(HWND window, EditState& state, const std::string& insert, bool typed) {
    if (insert.empty()) return;
    size_t count = insertableCount(window, state, insert);
    if (count == 0) {
        refuseInsertion(window);
        return;
    }
    bool shortened = count < insert.size();
    replaceSelection(window, state, insert.substr(0, count), typed);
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

}  // namespace

void notifyParent(HWND window, WORD code) {
    HWND parent = GetParent(window);
    if (parent == nullptr) return;
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), code),
                 reinterpret_cast<LPARAM>(window));
}

void notifyChange(HWND window) {
    InvalidateRect(window, nullptr, FALSE);
    notifyParent(window, EN_UPDATE);
    notifyParent(window, EN_CHANGE);
}

size_t previousWordStart(const std::string& text, size_t position) {
    position = std::min(position, text.size());
    while (position > 0 && isBlank(text[position - 1])) --position;
    while (position > 0 && !isBlank(text[position - 1])) --position;
    return position;
}

size_t nextWordStart(const std::string& text, size_t position) {
    while (position < text.size() && !isBlank(text[position])) ++position;
    while (position < text.size() && isBlank(text[position])) ++position;
    return position;
}

void typeText(HWND window, EditState& state, const std::string& text) {
    insertText(window, state, text, true);
}

void pasteText(HWND window, EditState& state, bool primary) {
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
    insertText(window, state, line, false);
}

bool clipboardHasText() {
    std::string text;
    return clipboardText(text) && !pastable(text).empty();
}

void copySelection(const EditState& state) {
    if (state.hasSelection()) setClipboardText(state.selectedText());
}

void deleteSelection(HWND window, EditState& state) {
    if (state.hasSelection()) replaceSelection(window, state, std::string(), false);
}

void cutSelection(HWND window, EditState& state) {
    copySelection(state);
    deleteSelection(window, state);
}

bool undoLastChange(HWND window, EditState& state) {
    if (!state.canUndo) return false;
    EditSnapshot redo{state.text, state.anchor, state.caret};
    state.text = std::move(state.undo.text);
    state.anchor = std::min(state.undo.anchor, state.text.size());
    state.caret = std::min(state.undo.caret, state.text.size());
    state.undo = std::move(redo);
    state.typing = false;
    notifyChange(window);
    return true;
}

void forgetUndo(EditState& state) {
    state.canUndo = false;
    state.undo = EditSnapshot{};
    state.typing = false;
}

}  // namespace platform
