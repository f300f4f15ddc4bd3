// The EDIT control's shortcut menu, as the Windows control offers it on a right-click,
// Shift+F10 or the Menu key. Items that cannot apply are greyed.
#include "edit.h"

namespace platform {

namespace {

// Select All has no message of its own; EM_SETSEL stands for it, as on Windows.
constexpr UINT selectAllCommand = EM_SETSEL;

void addItem(HMENU menu, UINT command, const char* text, bool usable) {
    AppendMenuA(menu, MF_STRING | (usable ? MF_ENABLED : MF_GRAYED), command, text);
}

// From the keyboard the menu opens at the caret, just below the text.
POINT caretPoint(HWND window, EditState& state) {
    int x;
    {
        Measure measure(window);
        x = editLeftMargin + measure.width(state.text, state.caret);
    }
    RECT client;
    GetClientRect(window, &client);
    POINT point{x, client.bottom};
    ClientToScreen(window, &point);
    return point;
}

}  // namespace

void showEditMenu(HWND window, LPARAM where) {
    if (GetFocus() != window) SetFocus(window);
    EditState* state = editStateOf(window);
    if (state == nullptr) return;
    POINT at{static_cast<short>(LOWORD(where)), static_cast<short>(HIWORD(where))};
    if (where == -1) at = caretPoint(window, *state);

    bool selection = state->hasSelection();
    bool everythingSelected =
        state->selectionStart() == 0 && state->selectionEnd() == state->text.size();
    HMENU menu = CreatePopupMenu();
    addItem(menu, WM_UNDO, "&Undo", state->canUndo);
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    addItem(menu, WM_CUT, "Cu&t", selection);
    addItem(menu, WM_COPY, "&Copy", selection);
    addItem(menu, WM_PASTE, "&Paste", clipboardHasText());
    addItem(menu, WM_CLEAR, "&Delete", selection);
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    addItem(menu, selectAllCommand, "Select &All", !state->text.empty() && !everythingSelected);
    UINT command = static_cast<UINT>(TrackPopupMenu(
        menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, at.x,
        at.y, 0, window, nullptr));
    DestroyMenu(menu);
    if (command == 0 || !IsWindow(window)) return;
    if (command == selectAllCommand)
        SendMessageA(window, EM_SETSEL, 0, -1);
    else
        SendMessageA(window, command, 0, 0);
}

}  // namespace platform
