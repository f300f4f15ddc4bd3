// The device scale: the core keeps every position and size in 96-dpi units, as the
// program sees them, while the display speaks device pixels. These convert between them.
#pragma once

#include "backend.h"

namespace platform {

// How many device pixels make one 96-dpi pixel on the display in use.
int deviceScale();

// A 96-dpi rectangle in device pixels.
Rect toDevice(const Rect& logical, int scale);
Rect toDevice(const Rect& logical);
// The smallest 96-dpi rectangle that covers a rectangle of device pixels.
Rect coveringLogical(const Rect& device, int scale);
// The screen in 96-dpi units.
Rect logicalScreen();
// An event of the display with its positions and areas in 96-dpi units.
Event toLogical(const Event& event, int scale);

}  // namespace platform
