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
// Sizes a top-level window's pixels to its content; false when there is no memory for them.
bool resizeSurfacePixels(Window* window);
// Sizes them for a new device scale, the old picture stretched onto them; false when there
// is no memory for them.
bool rescaleSurfacePixels(Window* window);
// Sends WM_PAINT, then drops whatever the window procedure left unvalidated.
LRESULT sendPaint(Window* window);

}  // namespace platform
