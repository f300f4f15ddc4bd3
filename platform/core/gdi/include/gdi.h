// Device contexts and brushes: what GDI draws with, over a top-level window's pixels.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "device_units.h"
#include "geometry.h"
#include "region.h"

namespace platform {

class Font;

// The cells of a run of text as its font lays it out: the left edge of each character, then
// the right edge of the last, over one row from `top` to `bottom`.
struct TextCells {
    int top = 0;
    int bottom = 0;
    std::vector<int> edges;
};
TextCells textCells(Font& font, int x, int y, const char* text, int length);

// Where a window's drawing lands: the pixels of its top-level window's surface.
struct DrawingTarget {
    Pixmap* pixels = nullptr;
    HWND top = nullptr;
    DeviceScale scale;         // device pixels per 96-dpi pixel
    bool recordsText = false;  // whether a screen reader keeps what is drawn in its client area
};

// What GDI needs of the windows it draws on. The window manager above it provides this
// table with each device context, so GDI knows a window by its handle alone.
struct WindowAccess {
    // False when the window has gone.
    bool (*target)(HWND window, DrawingTarget& target);
    // A 96-dpi area of a top-level window's surface, to be presented.
    void (*markDirty)(HWND top, const Rect& surfaceArea);
    // The program drew text in the cells given, or filled an area, in a window's client area
    // (client coordinates): a screen reader reads the one and drops what the other covers.
    void (*textDrawn)(HWND window, const char* text, int length, const TextCells& cells,
                      const Region& clip);
    void (*areaFilled)(HWND window, const Rect& area);
};

struct DeviceContext {
    HWND window = nullptr;
    const WindowAccess* access = nullptr;
    int originX = 0;  // the window's client origin in surface pixels
    int originY = 0;
    Region clip;  // in surface pixels
    COLORREF textColour = RGB(0, 0, 0);
    COLORREF backgroundColour = RGB(255, 255, 255);
    int backgroundMode = OPAQUE;
    Font* font = nullptr;    // what text is measured and laid out in; the default font when null
    bool clientArea = true;  // false for a whole-window context (GetWindowDC)
};

// A device context with its window, origin and clip already worked out.
HDC addDeviceContext(DeviceContext context);
void releaseDeviceContext(HDC dc);
DeviceContext* findDeviceContext(HDC dc);

// COLORREF is 0x00BBGGRR; pixels are 0x00RRGGBB.
inline Pixel pixelOf(COLORREF colour) {
    return (static_cast<Pixel>(GetRValue(colour)) << 16) |
           (static_cast<Pixel>(GetGValue(colour)) << 8) | GetBValue(colour);
}

// The colour of a brush handle, including the (HBRUSH)(COLOR_x + 1) form of class brushes.
bool brushColour(HBRUSH brush, COLORREF& colour);

// Draws text in the default face with the top-left of its first cell at a 96-dpi point of
// `pixels`, which are `scale` times finer, clipped to 96-dpi rectangles. Returns the row of
// cells it paints, in 96-dpi units.
Rect drawTextInto(Pixmap& pixels, DeviceScale scale, const std::vector<Rect>& clip, int x, int y,
                  const char* text, int length, Pixel foreground, Pixel background, bool opaque);

// Copies an image made at the device scale, pixel for pixel, with its top-left at the
// logical point (x, y) of the context: drawings finer than a 96-dpi pixel go this way.
void drawDeviceImage(HDC dc, int x, int y, const Pixmap& image);

void resetGdi();

}  // namespace platform
