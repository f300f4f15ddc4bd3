// Device contexts and brushes: what GDI draws with, over a top-level window's pixels.
#pragma once

#include <windows.h>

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

void resetGdi();

}  // namespace platform
