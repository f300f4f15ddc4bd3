// What the window manager asks of the system controls and menus, which lie above it: they
// hand it this table when the process starts, so the window manager never names them.
#pragma once

#include <windows.h>

namespace platform {

struct SystemControls {
    // Registers the system classes (EDIT, BUTTON, the menu and box windows).
    void (*registerClasses)();
    // Forgets every menu and control state, for the next run of a program in this process.
    void (*reset)();
    // Tracks a window's menu bar from one of its items until the menu closes: opened from
    // a click, or selected from the keyboard. Nothing happens for a bar without items.
    void (*trackMenuBar)(HWND window, int firstItem, bool byMouse);
    // Alt and a key: Space opens the window menu, a letter the bar item of that access key.
    void (*trackMenuKey)(HWND window, unsigned char key);

    // The menus own the menu bar's items, drawing and highlight (menus.h); the window
    // manager asks them. Coordinates are in the window's surface, 96-dpi units.
    bool (*isMenu)(HMENU menu);
    void (*paintMenuBar)(HWND window);
    int (*menuBarItemAt)(HWND window, int x, int y);  // -1 for none
    void (*hoverMenuBar)(HWND window, int item);      // -1 shows none hot
    // The window's menu goes with it, submenus included.
    void (*destroyMenu)(HMENU menu);
};

// Set once by the process start-up, before any program code runs.
void installSystemControls(const SystemControls* controls);
// The installed table; the window manager works without, with no system class.
const SystemControls* systemControls();

}  // namespace platform
