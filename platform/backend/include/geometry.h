// Plain rectangles and pixel buffers shared by the core and the display backends.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace platform {

// A half-open rectangle: left and top inside, right and bottom outside.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    Rect offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    Rect intersect(const Rect& other) const {
        Rect r{std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
               std::min(bottom, other.bottom)};
        return r.empty() ? Rect{} : r;
    }
    bool operator==(const Rect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// Pixels are 0x00RRGGBB, row by row, with no padding.
using Pixel = uint32_t;

struct Pixmap {
    int width = 0;
    int height = 0;
    std::vector<Pixel> pixels;

    void resize(int w, int h, Pixel fill) {
        std::vector<Pixel> grown(static_cast<size_t>(w) * h, fill);
        for (int y = 0; y < std::min(h, height); ++y)
            std::copy_n(&pixels[static_cast<size_t>(y) * width], std::min(w, width),
                        &grown[static_cast<size_t>(y) * w]);
        width = w;
        height = h;
        pixels.swap(grown);
    }
    const Pixel* row(int y) const { return &pixels[static_cast<size_t>(y) * width]; }
    Pixel* row(int y) { return &pixels[static_cast<size_t>(y) * width]; }
    Pixel at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    Pixel& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    Rect bounds() const { return {0, 0, width, height}; }
    void fill(const Rect& area, Pixel colour) {
        Rect r = area.intersect(bounds());
        for (int y = r.top; y < r.bottom; ++y) std::fill_n(&at(r.left, y), r.width(), colour);
    }
};

// Pixels that someone else owns, as a display is handed them to present: plain data, so
// that it passes between the program and a display module as it is.
struct PixelView {
    const Pixel* pixels = nullptr;
    int width = 0;
    int height = 0;

    PixelView() = default;
    PixelView(const Pixel* data, int w, int h) : pixels(data), width(w), height(h) {}
    PixelView(const Pixmap& pixmap)  // NOLINT: every Pixmap is seen this way
        : pixels(pixmap.pixels.data()), width(pixmap.width), height(pixmap.height) {}
    const Pixel* row(int y) const { return pixels + static_cast<size_t>(y) * width; }
    Rect bounds() const { return {0, 0, width, height}; }
};

// An image with straight alpha, 0xAARRGGBB, as window managers take icons.
struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;
};

}  // namespace platform
