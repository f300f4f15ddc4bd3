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

// Tracks a window's menu bar from one of its items until the menu closes: opened, after a
// click on it, or selected, from the keyboard (F10 or Alt alone).
void trackMenuBar(HWND window, int firstItem, bool byMouse);

// Whether the window is an open popup menu.
bool isPopupMenuWindow(HWND window);

}  // namespace platform
