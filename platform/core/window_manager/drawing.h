// Drawing on windows, for the window manager and what it draws itself (the frame, the menu
// bar): device contexts made for a window, and drawing straight onto a top-level surface.
#pragma once

#include <windows.h>

#include <string>

#include "region.h"
#include "window.h"

namespace platform {

// A device context for a window's client area, clipped to `clientClip` (client coordinates).
HDC createDeviceContext(Window* window, const Region& clientClip);
// A device context for a whole window, non-client area included, in window coordinates.
HDC createWindowDeviceContext(Window* window);

// Drawing straight into a top-level window's surface, outside any device context, in
// 96-dpi surface coordinates drawn at the device scale: the menu bar draws this way.
void fillSurface(Window* top, const Rect& area, Pixel colour);
void drawSurfaceText(Window* top, const Rect& clip, int x, int y, const std::string& text,
                     Pixel foreground, Pixel background, bool opaque);

}  // namespace platform
