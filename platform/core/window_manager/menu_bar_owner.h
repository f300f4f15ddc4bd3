// What the window manager asks of the menus above about a window's menu bar, through
// SystemControls; without them a window shows no bar items.
#pragma once

#include "window.h"

namespace platform {

void paintMenuBar(Window* top);
int menuBarItemAt(Window* top, int surfaceX, int surfaceY);  // -1 for none
void hoverMenuBar(Window* top, int item);
void trackMenuBar(Window* top, int firstItem, bool byMouse);
void destroyMenuOf(Window* top);

}  // namespace platform
