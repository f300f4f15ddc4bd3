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
// The display's device scale changed from `oldScale` to deviceScale(): every top-level
// window gets pixels of the new scale and is drawn again in them.
void deviceScaleChanged(DeviceScale oldScale);
// Someone else destroyed a top-level window's surface: the window goes as DestroyWindow
// takes it, without touching the display's surface again.
void surfaceLost(Window* window);

}  // namespace platform
