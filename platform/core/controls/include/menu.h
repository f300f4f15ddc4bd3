// The layer's open menus: the popup menu window, and the loop that tracks a menu of the bar
// or of its own (TrackPopupMenu) until it closes.
#pragma once

#include <windows.h>

#include "menus.h"

namespace platform {

// The popup window of the layer's menus, at a screen point, showing no item hot.
HWND createPopupWindow(HWND owner, HMENU menu, int x, int y);
// The menu an open popup window shows, and its highlighted item (-1 for none).
HMENU menuOfPopup(HWND popup);
int hotItemOfPopup(HWND popup);
void setHotItemOfPopup(HWND popup, int index);
// Whether the popup underlines its items' access keys, as a menu opened from the keyboard does.
void showAccessKeysInPopup(HWND popup, bool show);

// Tracks a window's menu bar from one of its items until the menu closes: opened, after a
// click on it, or selected, from the keyboard (F10 or Alt alone).
void trackMenuBar(HWND window, int firstItem, bool byMouse);

// Alt and a key, from the window procedure's default: Space opens the window menu; a
// letter the bar item of that access key, and is refused with a beep when none has it.
void trackMenuKey(HWND window, unsigned char key);
// The window menu of a window with WS_SYSMENU, tracked until it closes: each item chosen
// is a WM_SYSCOMMAND to the window.
void trackWindowMenu(HWND window);
// The window menu's items, enabled or greyed by the window's state and styles.
HMENU buildWindowMenu(HWND window);

// Whether the window is an open popup menu.
bool isPopupMenuWindow(HWND window);

}  // namespace platform
