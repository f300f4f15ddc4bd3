// The EDIT control's state and its editing operations, shared by its window procedure
// and its context menu.
#pragma once

#include <windows.h>

#include <algorithm>
#include <string>

namespace platform {

// The text and selection as they were before the last change, for one level of undo.
struct EditSnapshot {
    std::string text;
    size_t anchor = 0;
    size_t caret = 0;
};

struct EditState {
    std::string text;
    size_t anchor = 0;  // the fixed end of the selection
    size_t caret = 0;   // the moving end, where the caret is drawn
    size_t limit = 32767;
    bool focused = false;
    bool dragging = false;
    bool caretShown = true;  // the blink phase while focused

    bool canUndo = false;
    EditSnapshot undo;
    // Typed characters join the step of the ones typed just before them, as long as each
    // comes where the last one left the caret.
    bool typing = false;
    size_t typingEnd = 0;

    size_t selectionStart() const { return std::min(anchor, caret); }
    size_t selectionEnd() const { return std::max(anchor, caret); }
    bool hasSelection() const { return anchor != caret; }
    std::string selectedText() const {
        return text.substr(selectionStart(), selectionEnd() - selectionStart());
    }
    void moveTo(size_t position, bool extend) {
        caret = position;
        if (!extend) anchor = position;
    }
};

EditState* editStateOf(HWND window);

// The text sits a pixel below the top of the client area, inset from the sides.
constexpr int editLeftMargin = 2;
constexpr int editRightMargin = 2;
constexpr int editTopMargin = 1;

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

// Sends the parent an EN_ notification through WM_COMMAND.
void notifyParent(HWND window, WORD code);
// The text changed: the control redraws and tells the parent, EN_UPDATE then EN_CHANGE.
void notifyChange(HWND window);

// Word boundaries as the Windows edit control finds them: words are separated by blanks.
size_t previousWordStart(const std::string& text, size_t position);
size_t nextWordStart(const std::string& text, size_t position);

// What the person can do; each keeps the text limit and notifies the parent.
// Notifications come last, since the parent may destroy the control while handling them.
void typeText(HWND window, EditState& state, const std::string& text);
void pasteText(HWND window, EditState& state, bool primary);
void copySelection(const EditState& state);
void cutSelection(HWND window, EditState& state);
void deleteSelection(HWND window, EditState& state);
// Swaps the text with the one before the last change: undoing an undo redoes it.
bool undoLastChange(HWND window, EditState& state);
void forgetUndo(EditState& state);
bool clipboardHasText();

// The shortcut menu at a screen point, or under the caret for -1 (the keyboard's request).
void showEditMenu(HWND window, LPARAM where);

}  // namespace platform
