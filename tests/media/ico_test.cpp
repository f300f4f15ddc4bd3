// The .ico decoder: every supported layout decodes to the right pixels, the best image is
// chosen, and damaged or hostile files are refused without reading past their end.
#include <gtest/gtest.h>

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

namespace {

using platform::IconImage;
using Bytes = std::vector<uint8_t>;

void putU16(Bytes& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void putU32(Bytes& b, size_t at, uint32_t v) {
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

Bytes bitmapEntry(const BitmapSettings& s) {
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

Bytes pngBytes(int width, int height, const PixelFunction& argb) {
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

Bytes iconFile(const std::vector<Entry>& entries) {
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

Bytes iconFile(const BitmapSettings& settings) {
    return iconFile({{bitmapEntry(settings), settings.width, settings.height}});
}

// Decodes from an allocation of exactly the given size, so a sanitizer sees any overread.
bool decode(const Bytes& bytes, IconImage& image) {
    std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() + (bytes.empty() ? 1 : 0)]);
    std::copy(bytes.begin(), bytes.end(), exact.get());
    return platform::decodeIcon(exact.get(), bytes.size(), image);
}

bool decode(const Bytes& bytes) {
    IconImage image;
    bool decoded = decode(bytes, image);
    EXPECT_EQ(image.argb.size(), static_cast<size_t>(image.width) * image.height);
    return decoded;
}

const std::vector<uint32_t> kSixteenColours = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

std::vector<uint32_t> paletteOf(int count) {
    std::vector<uint32_t> palette(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        palette[i] = i < 16 ? kSixteenColours[i] : static_cast<uint32_t>(i * 0x010203 + 0x40);
    return palette;
}

// A small valid icon, used as a base for the damaged ones.
BitmapSettings smallBitmap() {
    BitmapSettings s;
    s.width = 9;
    s.height = 5;
    s.bitCount = 8;
    s.palette = paletteOf(256);
    s.pixel = [](int x, int y) { return static_cast<uint32_t>(x * 7 + y * 31); };
    s.transparent = [](int x, int y) { return x == 0 || y == 4; };
    return s;
}

struct DepthCase {
    const char* name;
    int width;
    int height;
    int bitCount;
    int paletteSize;
    PixelFunction stored;  // what the file holds: an index or a colour
    PixelFunction expected;
};

TEST(DecodeIcon, EachBitDepthGivesItsPixels) {
    // The mask clears the left column and the bottom row in every case but the alpha one.
    auto masked = [](int x, int y, int height) { return x == 0 || y == height - 1; };
    auto paletteColour = [](int bits, int count) {
        return [bits, count](int x, int y) {
            uint32_t index = static_cast<uint32_t>(x + 3 * y) & ((1u << bits) - 1);
            return index < static_cast<uint32_t>(count) ? 0xFF000000u | paletteOf(256)[index]
                                                        : 0xFF000000u;
        };
    };
    auto paletteIndex = [](int bits) {
        return
            [bits](int x, int y) { return static_cast<uint32_t>(x + 3 * y) & ((1u << bits) - 1); };
    };
    auto rgb = [](int x, int y) {
        return static_cast<uint32_t>(x * 0x0A0000 + y * 0x001100 + 0x33);
    };
    const DepthCase cases[] = {
        {"1 bit, 9 wide", 9, 4, 1, 2, paletteIndex(1), paletteColour(1, 2)},
        {"1 bit, 33 wide", 33, 3, 1, 2, paletteIndex(1), paletteColour(1, 2)},
        {"4 bits", 7, 5, 4, 16, paletteIndex(4), paletteColour(4, 16)},
        {"4 bits, short palette", 7, 5, 4, 6, paletteIndex(4), paletteColour(4, 6)},
        {"8 bits", 5, 6, 8, 256, paletteIndex(8), paletteColour(8, 256)},
        {"8 bits, 20 colours", 11, 3, 8, 20, paletteIndex(8), paletteColour(8, 20)},
        {"24 bits", 5, 3, 24, 0, rgb, [&](int x, int y) { return 0xFF000000u | rgb(x, y); }},
        {"32 bits, no alpha", 6, 4, 32, 0, rgb,
         [&](int x, int y) { return 0xFF000000u | rgb(x, y); }},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.name);
        BitmapSettings s;
        s.width = c.width;
        s.height = c.height;
        s.bitCount = c.bitCount;
        s.palette = paletteOf(c.paletteSize);
        s.coloursUsed = c.bitCount <= 8 && c.paletteSize < (1 << c.bitCount) ? c.paletteSize : 0;
        s.pixel = c.stored;
        const int height = c.height;
        s.transparent = [&](int x, int y) { return masked(x, y, height); };
        IconImage image;
        ASSERT_TRUE(decode(iconFile(s), image));
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(image.argb[y * c.width + x],
                          masked(x, y, c.height) ? 0u : c.expected(x, y))
                    << "at " << x << ", " << y;
    }
}

TEST(DecodeIcon, ThirtyTwoBitAlphaWinsOverTheMask) {
    BitmapSettings s;
    s.width = 4;
    s.height = 3;
    s.bitCount = 32;
    s.pixel = [](int x, int y) {
        return static_cast<uint32_t>(x * 80) << 24 | static_cast<uint32_t>(y * 0x40) << 16 | 0x1234;
    };
    // A mask that hides everything: with real alpha present it must be ignored.
    s.transparent = [](int, int) { return true; };
    IconImage image;
    ASSERT_TRUE(decode(iconFile(s), image));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(image.argb[y * 4 + x], s.pixel(x, y)) << x << ", " << y;
}

TEST(DecodeIcon, HandWrittenOneBitIconIsTopDownAndMostSignificantBitFirst) {
    // 2 x 2, palette black and white. Stored bottom row first: the bottom row is
    // white, black; the top row black, white. The mask hides the bottom-left pixel.
    const Bytes file = {
        0, 0, 1, 0, 1, 0,                                  // directory: one icon
        2, 2, 2, 0, 1, 0, 1, 0, 64, 0, 0, 0, 22, 0, 0, 0,  // 2 x 2, 64 bytes at 22
        40, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 1, 0, 1, 0,   // header: 2 x (2 + 2), 1
                                                           // bit
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF,
        0xFF, 0xFF, 0,                 // palette
        0x80, 0, 0, 0, 0x40, 0, 0, 0,  // colour rows, bottom first
        0x80, 0, 0, 0, 0x00, 0, 0, 0,  // mask rows, bottom first
    };
    IconImage image;
    ASSERT_TRUE(decode(file, image));
    ASSERT_EQ(image.width, 2);
    ASSERT_EQ(image.height, 2);
    EXPECT_EQ(image.argb[0], 0xFF000000u);
    EXPECT_EQ(image.argb[1], 0xFFFFFFFFu);
    EXPECT_EQ(image.argb[2], 0x00000000u);
    EXPECT_EQ(image.argb[3], 0xFF000000u);
}

uint32_t gradient(int x, int y) {
    const auto channel = [](int v) { return static_cast<uint32_t>(v) & 0xFF; };
    return channel(40 + x * 10) << 24 | channel(x * 9) << 16 | channel(y * 13) << 8 | 0x77;
}

TEST(DecodeIcon, PngEntryDecodesWithItsAlpha) {
    IconImage image;
    ASSERT_TRUE(decode(iconFile({{pngBytes(20, 12, gradient), 20, 12}}), image));
    ASSERT_EQ(image.width, 20);
    ASSERT_EQ(image.height, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(image.argb[y * 20 + x], gradient(x, y)) << x << ", " << y;

    // 256 x 256 is written as 0 in the directory.
    auto grey = [](int, int) { return 0xFF808080u; };
    ASSERT_TRUE(decode(iconFile({{pngBytes(256, 256, grey), 0, 0}}), image));
    EXPECT_EQ(image.width, 256);
    EXPECT_EQ(image.height, 256);
}

// A single-colour entry, so the chosen one can be told by its colour.
Entry solid(int width, int height, int bitCount, uint32_t colour) {
    BitmapSettings s;
    s.width = width;
    s.height = height;
    s.bitCount = bitCount;
    if (bitCount <= 8) {
        s.palette = paletteOf(1 << bitCount);
        s.palette[1] = colour;
        s.pixel = [](int, int) { return 1u; };
    } else {
        s.pixel = [colour](int, int) { return colour; };
    }
    return {bitmapEntry(s), width, height};
}

TEST(DecodeIcon, ChoosesTheLargestThenTheDeepestImage) {
    Entry broken = solid(64, 64, 8, 0x999999);
    broken.image.resize(broken.image.size() / 2);  // pixels missing
    Bytes corruptPng = pngBytes(64, 64, gradient);
    corruptPng.resize(corruptPng.size() - 30);  // IDAT cut short

    struct Case {
        const char* name;
        std::vector<Entry> entries;
        int width;
        uint32_t colour;
    };
    const Case cases[] = {
        {"larger wins", {solid(16, 16, 8, 0x111111), solid(32, 32, 4, 0x222222)}, 32, 0x222222},
        {"larger wins even shallower",
         {solid(48, 48, 1, 0xFFFFFF), solid(32, 32, 32, 0x333333)},
         48,
         0xFFFFFF},
        {"deeper wins a tie",
         {solid(32, 32, 4, 0x222222), solid(32, 32, 24, 0x444444)},
         32,
         0x444444},
        {"deeper wins a tie, listed first",
         {solid(32, 32, 32, 0x555555), solid(32, 32, 8, 0x666666)},
         32,
         0x555555},
        {"first of equals", {solid(16, 16, 8, 0x777777), solid(16, 16, 8, 0x888888)}, 16, 0x777777},
        {"broken entries are passed over", {broken, solid(16, 16, 8, 0x111111)}, 16, 0x111111},
        {"a PNG that fails to decode is passed over",
         {{corruptPng, 64, 64}, solid(24, 24, 8, 0xABCDEF)},
         24,
         0xABCDEF},
        {"a PNG can win",
         {solid(16, 16, 32, 0x123456), {pngBytes(48, 48, gradient), 48, 48}},
         48,
         gradient(0, 0) & 0xFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IconImage image;
        ASSERT_TRUE(decode(iconFile(c.entries), image));
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.argb[0] & 0xFFFFFF, c.colour);
    }
}

Bytes pngWithHeader(int width, int height, uint8_t colourType) {
    Bytes png = pngBytes(8, 8, gradient);
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<uint8_t>(static_cast<uint32_t>(width) >> (24 - 8 * i));
        png[20 + i] = static_cast<uint8_t>(static_cast<uint32_t>(height) >> (24 - 8 * i));
    }
    png[25] = colourType;
    return png;
}

struct Hostile {
    const char* name;
    std::function<Bytes()> make;
};

TEST(DecodeIcon, RefusesHostileFiles) {
    // Offsets into the single-entry file of smallBitmap().
    constexpr size_t kCount = 4, kDirWidth = 6, kDirHeight = 7, kEntrySize = 14, kOffset = 18,
                     kHeader = 22;
    constexpr size_t kBiWidth = kHeader + 4, kBiHeight = kHeader + 8, kPlanes = kHeader + 12,
                     kBitCount = kHeader + 14, kCompression = kHeader + 16,
                     kColoursUsed = kHeader + 32;
    auto changed = [](std::function<void(Bytes&)> change) {
        return [change] {
            Bytes b = iconFile(smallBitmap());
            change(b);
            return b;
        };
    };
    auto withBitmap = [](std::function<void(BitmapSettings&)> change) {
        return [change] {
            BitmapSettings s = smallBitmap();
            change(s);
            return iconFile(s);
        };
    };
    auto withPng = [](std::function<Bytes()> png, int width, int height) {
        return [png, width, height] { return iconFile({{png(), width, height}}); };
    };
    auto fileSize = [](const Bytes& b) { return static_cast<uint32_t>(b.size()); };

    const Hostile cases[] = {
        {"empty", [] { return Bytes{}; }},
        {"directory header only", changed([](Bytes& b) { b.resize(6); })},
        {"reserved word set", changed([](Bytes& b) { b[0] = 1; })},
        {"cursor type", changed([](Bytes& b) { b[2] = 2; })},
        {"bitmap type", changed([](Bytes& b) { b[2] = 0; })},
        {"no entries", changed([](Bytes& b) { putU16(b, kCount, 0); })},
        {"more entries than the file holds", changed([](Bytes& b) { putU16(b, kCount, 4000); })},
        {"65535 entries claimed", changed([](Bytes& b) { putU16(b, kCount, 0xFFFF); })},
        {"offset beyond the file",
         changed([&](Bytes& b) { putU32(b, kOffset, fileSize(b) + 1); })},
        {"offset at the very end", changed([&](Bytes& b) { putU32(b, kOffset, fileSize(b)); })},
        {"size beyond the file", changed([&](Bytes& b) { putU32(b, kEntrySize, fileSize(b)); })},
        {"offset and size wrap around",
         changed([](Bytes& b) {
             putU32(b, kOffset, 0xFFFFFFF0u);
             putU32(b, kEntrySize, 0x20);
         })},
        {"size too small for the pixels",
         changed([&](Bytes& b) { putU32(b, kEntrySize, fileSize(b) - 22 - 1); })},
        {"size too small for a header", changed([](Bytes& b) { putU32(b, kEntrySize, 39); })},
        {"width zero", changed([](Bytes& b) { putU32(b, kBiWidth, 0); })},
        {"negative width", changed([](Bytes& b) { putU32(b, kBiWidth, 0xFFFFFFF7u); })},
        {"width 257", changed([](Bytes& b) { putU32(b, kBiWidth, 257); })},
        {"absurd width", changed([](Bytes& b) { putU32(b, kBiWidth, 0x7FFFFFFF); })},
        {"absurd height", changed([](Bytes& b) { putU32(b, kBiHeight, 0x7FFFFFFE); })},
        {"height over 256", changed([](Bytes& b) { putU32(b, kBiHeight, 2 * 300); })},
        {"top-down height",
         changed([](Bytes& b) { putU32(b, kBiHeight, static_cast<uint32_t>(-10)); })},
        {"odd height", changed([](Bytes& b) { putU32(b, kBiHeight, 9); })},
        {"height without the mask", changed([](Bytes& b) { putU32(b, kBiHeight, 5); })},
        {"directory width disagrees", changed([](Bytes& b) { b[kDirWidth] = 32; })},
        {"directory height disagrees", changed([](Bytes& b) { b[kDirHeight] = 10; })},
        {"directory says 256", changed([](Bytes& b) { b[kDirWidth] = 0; })},
        {"core header", changed([](Bytes& b) { putU32(b, kHeader, 12); })},
        {"header larger than the entry", changed([](Bytes& b) { putU32(b, kHeader, 0x7FFFFFFF); })},
        {"unknown header size", changed([](Bytes& b) { putU32(b, kHeader, 200); })},
        {"no planes", changed([](Bytes& b) { putU16(b, kPlanes, 0); })},
        {"two planes", changed([](Bytes& b) { putU16(b, kPlanes, 2); })},
        {"0 bits", changed([](Bytes& b) { putU16(b, kBitCount, 0); })},
        {"2 bits", changed([](Bytes& b) { putU16(b, kBitCount, 2); })},
        {"16 bits", changed([](Bytes& b) { putU16(b, kBitCount, 16); })},
        {"64 bits", changed([](Bytes& b) { putU16(b, kBitCount, 64); })},
        {"RLE8", changed([](Bytes& b) { putU32(b, kCompression, 1); })},
        {"bit fields", changed([](Bytes& b) { putU32(b, kCompression, 3); })},
        {"embedded PNG compression", changed([](Bytes& b) { putU32(b, kCompression, 5); })},
        {"257 colours at 8 bits", changed([](Bytes& b) { putU32(b, kColoursUsed, 257); })},
        {"absurd colour count", changed([](Bytes& b) { putU32(b, kColoursUsed, 0xFFFFFFFFu); })},
        {"3 colours at 1 bit", withBitmap([](BitmapSettings& s) {
             s.bitCount = 1;
             s.palette = paletteOf(3);
             s.coloursUsed = 3;
         })},
        {"17 colours at 4 bits", withBitmap([](BitmapSettings& s) {
             s.bitCount = 4;
             s.palette = paletteOf(17);
             s.coloursUsed = 17;
         })},
        {"a palette at 24 bits", withBitmap([](BitmapSettings& s) {
             s.bitCount = 24;
             s.palette = paletteOf(5);
             s.coloursUsed = 5;
         })},
        {"PNG signature only",
         withPng([] {
             Bytes png = pngBytes(8, 8, gradient);
             png.resize(8);
             return png;
         }, 8, 8)},
        {"PNG cut short",
         withPng([] {
             Bytes png = pngBytes(8, 8, gradient);
             png.resize(png.size() - 20);
             return png;
         }, 8, 8)},
        {"PNG data damaged",
         withPng([] {
             Bytes png = pngBytes(8, 8, gradient);
             png[png.size() - 20] ^= 0x55;
             return png;
         }, 8, 8)},
        {"PNG larger than 256", withPng([] { return pngWithHeader(300, 8, 6); }, 300 & 0xFF, 8)},
        {"PNG of absurd width", withPng([] { return pngWithHeader(100000, 8, 6); }, 0, 8)},
        {"PNG of width zero", withPng([] { return pngWithHeader(0, 8, 6); }, 0, 8)},
        {"PNG of unknown colour type", withPng([] { return pngWithHeader(8, 8, 5); }, 8, 8)},
        {"PNG size disagrees with the directory",
         withPng([] { return pngBytes(16, 16, gradient); }, 8, 8)},
        {"PNG without its header chunk",
         withPng([] {
             Bytes png = pngBytes(8, 8, gradient);
             png[12] = 'X';
             return png;
         }, 8, 8)},
        {"thousands of entries, all broken",
         [] {
             Entry broken{bitmapEntry(smallBitmap()), 9, 5};
             broken.image.resize(100);
             return iconFile(std::vector<Entry>(3000, broken));
         }},
        {"thousands of damaged PNG entries",
         [] {
             Bytes png = pngBytes(256, 256, gradient);
             png.resize(png.size() - 16);
             // Every entry points at the same damaged image: trying each in turn would
             // inflate 65535 images.
             Bytes b = iconFile({{png, 0, 0}});
             const size_t count = 0xFFFF;
             Bytes file(6 + 16 * count, 0);
             putU16(file, 2, 1);
             putU16(file, 4, count);
             for (size_t i = 0; i < count; ++i) {
                 std::copy_n(&b[6], 16, &file[6 + 16 * i]);
                 putU32(file, 6 + 16 * i + 12, static_cast<uint32_t>(file.size()));
             }
             file.insert(file.end(), png.begin(), png.end());
             return file;
         }},
    };
    ASSERT_TRUE(decode(iconFile(smallBitmap())));
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.name);
        IconImage image;
        image.width = 1;
        image.argb = {1};
        EXPECT_FALSE(decode(c.make(), image));
        EXPECT_EQ(image.width, 0);
        EXPECT_TRUE(image.argb.empty());
    }
    EXPECT_FALSE(platform::decodeIcon(nullptr, 100, *std::make_unique<IconImage>()));
}

TEST(DecodeIcon, ManyEntriesOfOneImageDecode) {
    const Bytes image = bitmapEntry(smallBitmap());
    const size_t count = 6000;
    Bytes file(6 + 16 * count, 0);
    putU16(file, 2, 1);
    putU16(file, 4, count);
    for (size_t i = 0; i < count; ++i) {
        const size_t at = 6 + 16 * i;
        file[at] = 9;
        file[at + 1] = 5;
        putU32(file, at + 8, static_cast<uint32_t>(image.size()));
        putU32(file, at + 12, static_cast<uint32_t>(file.size()));
    }
    file.insert(file.end(), image.begin(), image.end());
    IconImage decoded;
    ASSERT_TRUE(decode(file, decoded));
    EXPECT_EQ(decoded.width, 9);
}

TEST(DecodeIcon, RefusesEveryTruncation) {
    const Bytes files[] = {iconFile(smallBitmap()), iconFile({{pngBytes(6, 5, gradient), 6, 5}})};
    for (const Bytes& file : files) {
        ASSERT_TRUE(decode(file));
        for (size_t length = 0; length < file.size(); ++length)
            ASSERT_FALSE(decode(Bytes(file.begin(), file.begin() + length))) << length;
    }
}

TEST(DecodeIcon, SurvivesEveryByteDamaged) {
    // Whatever one damaged byte does, the decoder either refuses or gives a sound image.
    const Bytes files[] = {iconFile(smallBitmap()), iconFile({{pngBytes(6, 5, gradient), 6, 5}})};
    for (const Bytes& file : files) {
        for (size_t at = 0; at < file.size(); ++at) {
            for (uint8_t value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
                Bytes damaged = file;
                damaged[at] = value;
                IconImage image;
                if (decode(damaged, image)) {
                    ASSERT_GE(image.width, 1) << at;
                    ASSERT_LE(image.width, 256) << at;
                    ASSERT_GE(image.height, 1) << at;
                    ASSERT_LE(image.height, 256) << at;
                }
            }
        }
    }
}

TEST(DecodeIcon, ProjectIconDecodes) {
    const std::string path = std::string(LOQUARN_SOURCE_DIR) + "/res/Prime.ico";
    if (access(path.c_str(), F_OK) != 0) GTEST_SKIP() << path << " is not there yet";
    IconImage image;
    ASSERT_TRUE(platform::loadIconFile(path.c_str(), image));
    EXPECT_EQ(image.width, 175);
    EXPECT_EQ(image.height, 148);
    size_t opaque = 0;
    for (uint32_t p : image.argb) opaque += (p >> 24) == 0xFF;
    EXPECT_GT(opaque, 0u);
}

class IconFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/ico-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
    }
    void TearDown() override {
        for (const std::string& name : created_) std::remove(name.c_str());
        rmdir(directory_.c_str());
    }
    std::string path(const std::string& name) {
        created_.push_back(directory_ + "/" + name);
        return created_.back();
    }
    std::string write(const std::string& name, const Bytes& bytes) {
        std::string p = path(name);
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return p;
    }
    std::string directory_;
    std::vector<std::string> created_;
};

TEST_F(IconFileTest, ReadsARegularFile) {
    IconImage image;
    ASSERT_TRUE(platform::loadIconFile(write("good.ico", iconFile(smallBitmap())).c_str(), image));
    EXPECT_EQ(image.width, 9);
    EXPECT_EQ(image.height, 5);
}

TEST_F(IconFileTest, RefusesWhatIsNotARegularIconFile) {
    const std::string fifo = path("fifo.ico");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Large enough to be refused before it is read; sparse, so nothing is written.
    const std::string huge = path("huge.ico");
    {
        Bytes start = iconFile(smallBitmap());
        write("huge.ico", start);
        ASSERT_EQ(truncate(huge.c_str(), 64 * 1024 * 1024), 0);
    }
    const std::string sub = path("folder.ico");
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    const std::string cases[] = {
        path("missing.ico"),
        directory_,
        sub,
        fifo,  // no writer: a blocking open would never return
        "/dev/null",
        "/dev/zero",
        huge,
        write("empty.ico", {}),
        write("text.ico", {'h', 'e', 'l', 'l', 'o'}),
    };
    for (const std::string& name : cases) {
        SCOPED_TRACE(name);
        IconImage image;
        EXPECT_FALSE(platform::loadIconFile(name.c_str(), image));
        EXPECT_TRUE(image.argb.empty());
    }
    EXPECT_FALSE(platform::loadIconFile(nullptr, *std::make_unique<IconImage>()));
}

}  // namespace
