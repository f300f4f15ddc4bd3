// PNG files of pixel buffers: what is written reads back unchanged, and other PNG layouts
// read as the colours they show.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <libpng16/png.h>

#include "png.h"

namespace {

using platform::Pixmap;

// The process id keeps test programs running at the same time off each other's files, and the name
// separates files within one process. Deleting the file is left to the caller.
std::string temporaryPath(const char* name) {
    return testing::TempDir() + "png-test-" + std::to_string(getpid()) + "-" + name;
}

TEST(Png, RoundTripKeepsEveryPixel) {
    Pixmap original;
    original.resize(37, 11, 0);
    // The factors keep each channel inside its byte up to the far corner: 36 * 7 = 252, 10 * 23 =
    // 230, and x ^ y stays below 64. Pixel (1, 2) becomes 0x072E03, so a shifted row or a swapped
    // channel changes the result.
    for (int y = 0; y < original.height; ++y)
        for (int x = 0; x < original.width; ++x)
            original.at(x, y) = static_cast<uint32_t>((x * 7) << 16 | (y * 23) << 8 | (x ^ y));
    original.at(0, 0) = 0xFFFFFF;
    original.at(36, 10) = 0x000000;
    const std::string path = temporaryPath("round.png");
    ASSERT_TRUE(platform::writePng(path, original));
    Pixmap read;
    ASSERT_TRUE(platform::readPng(path, read));
    std::remove(path.c_str());
    EXPECT_EQ(read.width, 37);
    EXPECT_EQ(read.height, 11);
    EXPECT_EQ(read.pixels, original.pixels);
}

TEST(Png, IconRoundTripKeepsAlphaAndChannelOrder) {
    platform::IconImage original;
    original.width = 3;
    original.height = 2;
    // Alpha is the top byte. 0xFE0000FF is blue and 0x7FFF0000 is red, so a reader and a writer
    // that disagree on the channel order exchange them.
    original.argb = {0xFF102030, 0x80405060, 0x00000000, 0x01FFFFFF, 0xFE0000FF, 0x7FFF0000};
    const std::string path = temporaryPath("icon.png");
    ASSERT_TRUE(platform::writeIconPng(path, original));
    platform::IconImage read;
    ASSERT_TRUE(platform::readIconPng(path, read));
    std::remove(path.c_str());
    EXPECT_EQ(read.width, 3);
    EXPECT_EQ(read.height, 2);
    EXPECT_EQ(read.argb, original.argb);
    // An image whose pixels do not match its size is not written.
    original.argb.pop_back();
    EXPECT_FALSE(platform::writeIconPng(path, original));
}

TEST(Png, ReadsOtherColourTypes) {
    // A 2 x 1 image in each layout; transparency is composed over black.
    struct Case {
        const char* name;
        png_uint_32 format;
        std::vector<uint8_t> bytes;
        std::vector<uint32_t> expected;
    };
    // Alpha 0 gives black whatever the colour beneath it, and gray 0x80 fills all three channels.
    const Case cases[] = {
        {"gray", PNG_FORMAT_GRAY, {0x00, 0x80}, {0x000000, 0x808080}},
        {"RGBA",
         PNG_FORMAT_RGBA,
         {0x10, 0x20, 0x30, 0xFF, 0xFF, 0xFF, 0xFF, 0x00},
         {0x102030, 0x000000}},
        {"gray and alpha", PNG_FORMAT_GA, {0x40, 0xFF, 0x40, 0x00}, {0x404040, 0x000000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // libpng expects the structure zeroed before the version and the layout are filled in.
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = 2;
        image.height = 1;
        image.format = c.format;
        const std::string path = temporaryPath("layout.png");
        // Written with libpng directly because writePng takes no layout. Row stride 0 means
        // tightly packed rows, and the null colour map fits formats that use none.
        ASSERT_NE(png_image_write_to_file(&image, path.c_str(), 0, c.bytes.data(), 0, nullptr), 0);
        Pixmap read;
        ASSERT_TRUE(platform::readPng(path, read));
        std::remove(path.c_str());
        EXPECT_EQ(read.pixels, c.expected);
    }
}

TEST(Png, RefusesWhatItCannotUse) {
    Pixmap empty;
    EXPECT_FALSE(platform::writePng(temporaryPath("empty.png"), empty));
    // The size is set without resize, so 16 pixels are claimed and none are stored.
    Pixmap inconsistent;
    inconsistent.width = 4;
    inconsistent.height = 4;
    EXPECT_FALSE(platform::writePng(temporaryPath("short.png"), inconsistent));
    Pixmap read;
    EXPECT_FALSE(platform::readPng(temporaryPath("missing.png"), read));
    // Unlike the missing file, this one opens, so the refusal has to come from its contents.
    const std::string text = temporaryPath("text.png");
    FILE* f = std::fopen(text.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("not a png", f);
    std::fclose(f);
    EXPECT_FALSE(platform::readPng(text, read));
    std::remove(text.c_str());
}

}  // namespace
