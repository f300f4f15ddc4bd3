// Icon files made in memory for the .ico decoder's tests: bitmap and PNG entries of any
// depth and size, and a decode that reads exactly the bytes it is given.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <libpng16/png.h>

#include "ico.h"

namespace icotest {

using platform::IconImage;
using Bytes = std::vector<uint8_t>;

inline void putU16(Bytes& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

inline void putU32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// What a test image holds at a pixel, top-down, as straight-alpha ARGB.
using PixelFunction = std::function<uint32_t(int x, int y)>;

// A bitmap entry as icon writers store it. For palette depths the colour is looked up in
// `palette` by the low bits of pixel(x, y); the mask bit is set where `transparent` says.
struct BitmapSettings {
    int width = 9;
    int height = 3;
    int bitCount = 8;
    std::vector<uint32_t> palette;  // 0x00RRGGBB
    PixelFunction pixel;            // palette index, or 0xAARRGGBB at 24 and 32 bits
    std::function<bool(int x, int y)> transparent = [](int, int) { return false; };
    uint32_t coloursUsed = 0;
};

inline Bytes bitmapEntry(const BitmapSettings& s) {
    const size_t colourStride = (static_cast<size_t>(s.width) * s.bitCount + 31) / 32 * 4;
    const size_t maskStride = (static_cast<size_t>(s.width) + 31) / 32 * 4;
    const size_t paletteBytes = s.palette.size() * 4;
    Bytes b(40 + paletteBytes + (colourStride + maskStride) * s.height, 0);
    putU32(b, 0, 40);
    putU32(b, 4, static_cast<uint32_t>(s.width));
    putU32(b, 8, static_cast<uint32_t>(2 * s.height));
    putU16(b, 12, 1);
    putU16(b, 14, static_cast<uint32_t>(s.bitCount));
    putU32(b, 32, s.coloursUsed);
    for (size_t i = 0; i < s.palette.size(); ++i) putU32(b, 40 + i * 4, s.palette[i]);
    const size_t colours = 40 + paletteBytes;
    const size_t mask = colours + colourStride * s.height;
    for (int y = 0; y < s.height; ++y) {
        const size_t row = static_cast<size_t>(s.height - 1 - y);
        for (int x = 0; x < s.width; ++x) {
            uint32_t v = s.pixel(x, y);
            uint8_t* out = &b[colours + row * colourStride];
            if (s.bitCount <= 8) {
                int perByte = 8 / s.bitCount;
                int shift = 8 - s.bitCount * (x % perByte + 1);
                out[x / perByte] |= static_cast<uint8_t>((v & ((1u << s.bitCount) - 1)) << shift);
            } else {
                int bytes = s.bitCount / 8;
                for (int i = 0; i < bytes; ++i)
                    out[x * bytes + i] = static_cast<uint8_t>(v >> (8 * i));
            }
            if (s.transparent(x, y))
                b[mask + row * maskStride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
    }
    return b;
}

inline Bytes pngBytes(int width, int height, const PixelFunction& argb) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t v = argb(x, y);
            uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = static_cast<uint8_t>(v >> 16);
            p[1] = static_cast<uint8_t>(v >> 8);
            p[2] = static_cast<uint8_t>(v);
            p[3] = static_cast<uint8_t>(v >> 24);
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    EXPECT_NE(png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr), 0);
    Bytes out(size);
    EXPECT_NE(png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr), 0);
    out.resize(size);
    return out;
}

// A directory entry: the image bytes and the sizes the directory claims for them.
struct Entry {
    Bytes image;
    int width;
    int height;
};

inline Bytes iconFile(const std::vector<Entry>& entries) {
    Bytes b(6 + 16 * entries.size(), 0);
    putU16(b, 2, 1);
    putU16(b, 4, static_cast<uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        const size_t at = 6 + 16 * i;
        b[at] = static_cast<uint8_t>(entries[i].width);
        b[at + 1] = static_cast<uint8_t>(entries[i].height);
        putU16(b, at + 4, 1);
        putU32(b, at + 8, static_cast<uint32_t>(entries[i].image.size()));
        putU32(b, at + 12, static_cast<uint32_t>(b.size()));
        b.insert(b.end(), entries[i].image.begin(), entries[i].image.end());
    }
    return b;
}

inline Bytes iconFile(const BitmapSettings& settings) {
    return iconFile({{bitmapEntry(settings), settings.width, settings.height}});
}

// Decodes from an allocation of exactly the given size, so a sanitizer sees any overread.
inline bool decode(const Bytes& bytes, IconImage& image) {
    std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() + (bytes.empty() ? 1 : 0)]);
    std::copy(bytes.begin(), bytes.end(), exact.get());
    return platform::decodeIcon(exact.get(), bytes.size(), image);
}

inline bool decode(const Bytes& bytes) {
    IconImage image;
    bool decoded = decode(bytes, image);
    EXPECT_EQ(image.argb.size(), static_cast<size_t>(image.width) * image.height);
    return decoded;
}

inline const std::vector<uint32_t> kSixteenColours = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

inline std::vector<uint32_t> paletteOf(int count) {
    std::vector<uint32_t> palette(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        palette[i] = i < 16 ? kSixteenColours[i] : static_cast<uint32_t>(i * 0x010203 + 0x40);
    return palette;
}

// A small valid icon, used as a base for the damaged ones.
inline BitmapSettings smallBitmap() {
    BitmapSettings s;
    s.width = 9;
    s.height = 5;
    s.bitCount = 8;
    s.palette = paletteOf(256);
    s.pixel = [](int x, int y) { return static_cast<uint32_t>(x * 7 + y * 31); };
    s.transparent = [](int x, int y) { return x == 0 || y == 4; };
    return s;
}

inline uint32_t gradient(int x, int y) {
    const auto channel = [](int v) { return static_cast<uint32_t>(v) & 0xFF; };
    return channel(40 + x * 10) << 24 | channel(x * 9) << 16 | channel(y * 13) << 8 | 0x77;
}

}  // namespace icotest
