// What the window manager asks of the system controls and menus, which lie above it: they
// hand it this table when the process starts, so the window manager never names them.
#pragma once

#include <windows.h>

#include <string>

#include "geometry.h"

namespace platform {

// What a screen reader reads of an entry field.
struct EditView {
    std::string text;
    size_t anchor = 0;  // the fixed end of the selection
    size_t caret = 0;
};

struct SystemControls {
    // Registers the system classes (EDIT, BUTTON, the menu and box windows).
    void (*registerClasses)();
    // Forgets every menu and control state, for the next run of a program in this process.
    void (*reset)();
    // Tracks a window's menu bar from one of its items until the menu closes: opened from
    // a click, or selected from the keyboard.
    void (*trackMenuBar)(HWND window, int firstItem, bool byMouse);
    // Alt and a key: Space opens the window menu, a letter the bar item of that access key.
    void (*trackMenuKey)(HWND window, unsigned char key);

    // For a screen reader: open menus and entry fields.
    bool (*isPopupMenuWindow)(HWND window);
    HMENU (*menuOfPopup)(HWND popup);
    int (*hotItemOfPopup)(HWND popup);
    bool (*chooseOpenMenuItem)(HWND popup, int item);
    // False for any window but an entry field.
    bool (*editView)(HWND window, EditView& view);
    // The cell of the character at `offset` in client coordinates; past the end, the caret's.
    Rect (*editCharacterBox)(HWND window, size_t offset);
    // The character boundary nearest to a client x coordinate.
    size_t (*editPositionAt)(HWND window, int x);
};

// Set once by the process start-up, before any program code runs.
void installSystemControls(const SystemControls* controls);
// The installed table; the window manager works without, with no system class.
const SystemControls* systemControls();

}  // namespace platform
