// Device contexts and brushes: what GDI draws with, over a top-level window's pixels.
#pragma once

#include <windows.h>

#include <string>

#include "window.h"

namespace platform {

struct DeviceContext {
    HWND window = nullptr;
    int originX = 0;  // the window's client origin in surface pixels
    int originY = 0;
    Region clip;  // in surface pixels
    COLORREF textColour = RGB(0, 0, 0);
    COLORREF backgroundColour = RGB(255, 255, 255);
    int backgroundMode = OPAQUE;
    bool clientArea = true;  // false for a whole-window context (GetWindowDC)
};

// A device context for a window's client area, clipped to `clientClip` (client coordinates).
HDC createDeviceContext(Window* window, const Region& clientClip);
// A device context for a whole window, non-client area included, in window coordinates.
HDC createWindowDeviceContext(Window* window);
void releaseDeviceContext(HDC dc);
DeviceContext* findDeviceContext(HDC dc);

// COLORREF is 0x00BBGGRR; pixels are 0x00RRGGBB.
inline Pixel pixelOf(COLORREF colour) {
    return (static_cast<Pixel>(GetRValue(colour)) << 16) |
           (static_cast<Pixel>(GetGValue(colour)) << 8) | GetBValue(colour);
}

// The colour of a brush handle, including the (HBRUSH)(COLOR_x + 1) form of class brushes.
bool brushColour(HBRUSH brush, COLORREF& colour);

// Drawing straight into a top-level window's surface, outside any device context, in
// 96-dpi surface coordinates drawn at the device scale: the menu bar draws this way.
void fillSurface(Window* top, const Rect& area, Pixel colour);
void drawSurfaceText(Window* top, const Rect& clip, int x, int y, const std::string& text,
                     Pixel foreground, Pixel background, bool opaque);

// Copies an image made at the device scale, pixel for pixel, with its top-left at the
// logical point (x, y) of the context: drawings finer than a 96-dpi pixel go this way.
void drawDeviceImage(HDC dc, int x, int y, const Pixmap& image);

void resetGdi();

}  // namespace platform
