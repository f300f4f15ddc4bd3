// The device scale of the display in use, and what it converts.
#pragma once

#include "backend.h"
#include "device_units.h"

namespace platform {

// How many device pixels make one 96-dpi pixel on the display in use.
int deviceScale();

// A 96-dpi rectangle in device pixels of the display in use.
Rect toDevice(const Rect& logical);
// The screen in 96-dpi units.
Rect logicalScreen();
// An event of the display with its positions and areas in 96-dpi units.
Event toLogical(const Event& event, int scale);

}  // namespace platform
