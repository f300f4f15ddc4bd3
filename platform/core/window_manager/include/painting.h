// Update regions, the non-client frame and presenting what changed.
#pragma once

#include <windows.h>

#include "backend.h"

namespace platform {

struct Window;

// Painting.
void invalidate(Window* window, const Rect& clientArea, bool erase, bool children);
// Invalidates the window and its children, frames included; without `erase` what the
// pixels show stays under the repaint.
void invalidateAll(Window* window, bool erase = true);
void paintFrame(Window* window);
// Marks an area of the surface, in 96-dpi units, to be presented.
void markDirty(Window* topLevel, const Rect& surfaceArea);
void presentAll();
// Work the start-up puts off until a window's first frame is on the screen; it runs once,
// on the layer's thread, right after the present that showed it.
void runAfterFirstFrame(void (*work)());
// The rectangle a top-level window may have: pixels of at most maxSurfaceSide a side, at
// the scale in use or at another.
Rect limitTopLevelRect(const Window* window, const Rect& rect);
Rect limitTopLevelRect(const Window* window, const Rect& rect, DeviceScale scale);
// Sizes a top-level window's pixels to its content; false when there is no memory for them.
bool resizeSurfacePixels(Window* window);
// Sends WM_PAINT, then drops whatever the window procedure left unvalidated.
LRESULT sendPaint(Window* window);

}  // namespace platform
