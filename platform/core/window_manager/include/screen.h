// The screen, and what the display changes unasked.
#pragma once

#include <windows.h>

#include "backend.h"

namespace platform {

struct Window;

// The screen menus and boxes are kept on: the display's, as it last reported it.
Rect screenRect();
// The display says the screen changed: it is read again, and top-level windows hear of
// it as on Windows.
void screenChanged();
// The display's device scale is now `newScale`: every top-level window gets pixels of the
// new scale and is drawn again in them, or, without memory for that, stays at the old.
void deviceScaleChanged(DeviceScale newScale);
// Asks a top-level window for its sizes with WM_GETMINMAXINFO, and tells the display the
// smallest drawn area a resizable one may be dragged to.
void tellMinimumSize(Window* window);
// Someone else destroyed a top-level window's surface: the window goes as DestroyWindow
// takes it, without touching the display's surface again.
void surfaceLost(Window* window);

}  // namespace platform
