// The system window classes the layer provides, registered once when the layer starts.
#pragma once

#include <windows.h>

#include <string>

#include "geometry.h"
#include "system_controls.h"

namespace platform {

// What a screen reader reads of an entry field.
struct EditView {
    std::string text;
    size_t anchor = 0;  // the fixed end of the selection
    size_t caret = 0;
};

// Hands the window manager the system controls and menus: the process start-up calls it
// before any program code runs.
void startSystemControls();

void registerEditClass();
void registerButtonClass();
// The layer's own windows: open menus, and message boxes with their text.
void registerPopupMenuClass();
void registerMessageBoxClasses();
// Forgets every menu and control state, for the next run of a program in this process.
void resetControls();

// What a screen reader reads of an entry field; false for any other window.
bool editView(HWND window, EditView& view);
// The cell of the character at `offset` in client coordinates; past the end, the caret's.
Rect editCharacterBox(HWND window, size_t offset);
// The character boundary nearest to a client x coordinate.
size_t editPositionAt(HWND window, int x);

// Chooses an item of the menu open in `popup`, as a click on it would; false when that
// popup is not the one open or the item cannot be chosen.
bool chooseOpenMenuItem(HWND popup, int item);

}  // namespace platform
