// The device context's default font, the layer's System font: DejaVu Sans at 12 pixels,
// found through fontconfig and rasterised by FreeType, with a cache of rendered glyphs.
// Its widths are the same on every machine, whichever face draws it.
#pragma once

#include <string>
#include <vector>

#include "device_units.h"
#include "geometry.h"

namespace platform {

struct FontMetrics {
    int height = 0;  // the cell height: ascent plus descent
    int ascent = 0;
    int descent = 0;
    int averageWidth = 0;  // the width of 'x'
    int maxWidth = 0;
};

class Font {
  public:
    // Loads the default font at scale 1 for the process; on failure says why. Safe to
    // call again.
    static bool loadDefault(std::string& error);
    // The default font, loaded on first use.
    static Font& defaultFont();
    // The default face for a display of `scale` device pixels per 96-dpi pixel: rendered
    // by FreeType at exactly `scale` times the size, on the default font's 96-dpi cells
    // placed by the scale's rule, so that every text covers the same cells as it does at
    // 96 dpi. Its metrics and advances are the default font's in device pixels.
    static Font& deviceFont(DeviceScale scale);
    // Opens the face at `scale` ahead of drawing with it; false when it cannot be opened
    // (no memory), and then it is tried again next time.
    static bool prepareDeviceFont(DeviceScale scale);

    virtual ~Font() = default;
    virtual const FontMetrics& metrics() const = 0;
    // The file of the face that draws the glyphs, and whether it stands in for the system
    // face because that one is not installed.
    virtual const std::string& faceFile() const = 0;
    virtual bool fallback() const = 0;
    // The advance of one 8-bit character (Windows-1252) in whole pixels.
    virtual int advance(unsigned char character) = 0;
    virtual int textWidth(const char* text, int length) = 0;
    // Draws the text with the top-left of its first cell at the 96-dpi point (x, y) of a
    // target that is the font's scale times finer. In opaque mode each cell, the full
    // advance by the cell height, is first filled with `background`. Only pixels inside
    // `clip` (in the target's pixels) are touched.
    virtual void draw(Pixmap& target, const std::vector<Rect>& clip, int x, int y, const char* text,
                      int length, Pixel foreground, Pixel background, bool opaque) = 0;
    // Forgets the rendered glyphs, so that the next text renders them again: the
    // benchmarks measure text with a cold cache this way.
    virtual void dropGlyphs() {}
};

}  // namespace platform
