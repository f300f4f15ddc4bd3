// The menu bar as the window manager keeps it: which menu a top-level window shows and the
// strip of its surface above the client area. The menus themselves, the bar's items, drawing
// and highlight belong to the menus above (menus.h), which the window manager asks through
// SystemControls; these are the calls they make back.
#pragma once

#include <windows.h>

#include <string>

#include "geometry.h"

namespace platform {

// The height of a menu bar, as Windows 10 draws it at 96 dpi.
constexpr int menuBarHeight = 20;

// The bar of every window that shows `menu` is drawn again.
void menuBarChanged(HMENU menu);
// Windows that show `menu` show none any more: it is being destroyed.
void menuDestroyed(HMENU menu);
// The window's content (menu bar and client) on the screen; `askDisplay` first takes the
// place the display says the window is at, since a frame manager may move it unasked.
Rect contentOnScreen(HWND window, bool askDisplay);
// Drawing in the bar's strip of a top-level window's surface, in 96-dpi surface units.
void fillMenuBar(HWND window, const Rect& area, Pixel colour);
void drawMenuBarText(HWND window, const Rect& clip, int x, int y, const std::string& text,
                     Pixel foreground, Pixel background);

}  // namespace platform
