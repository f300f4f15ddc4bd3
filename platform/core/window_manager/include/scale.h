// The device scale of the display in use, and what it converts.
#pragma once

#include "backend.h"
#include "device_units.h"

namespace platform {

// How many device pixels make one 96-dpi pixel on the display in use: the scale the
// windows are drawn at, which is the display's unless a change to another failed.
DeviceScale deviceScale();
// The windows are drawn at `scale` from now on.
void takeDeviceScale(DeviceScale scale);

// A 96-dpi rectangle of a surface in device pixels of the display in use.
Rect toDevice(const Rect& logical);
// A surface's 96-dpi place on the screen in device pixels: its pixels are its size by the
// rule wherever it is.
Rect placedOnDevice(const Rect& logical);
// The screen in 96-dpi units.
Rect logicalScreen();
// An event of the display with its positions and areas in 96-dpi units.
Event toLogical(const Event& event, DeviceScale scale);

}  // namespace platform
