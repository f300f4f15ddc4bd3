// The square window icons: centred on transparency, scaled by area averaging with the
// colours weighted by their alpha, at the sizes managers ask for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ico.h"
#include "icon_set.h"

namespace {

using platform::IconImage;

IconImage filled(int width, int height, uint32_t argb) {
    IconImage image;
    image.width = width;
    image.height = height;
    image.argb.assign(static_cast<size_t>(width) * height, argb);
    return image;
}

uint32_t at(const IconImage& image, int x, int y) {
    return image.argb[static_cast<size_t>(y) * image.width + x];
}

TEST(SquareIcon, KeepsAUniformColourAtEverySize) {
    const IconImage source = filled(175, 175, 0xFF4080C0);
    for (int side : {1, 16, 24, 48, 128, 175, 256}) {
        SCOPED_TRACE(side);
        const IconImage square = platform::squareIcon(source, side);
        ASSERT_EQ(square.width, side);
        ASSERT_EQ(square.height, side);
        // Coverage adds up to one pixel everywhere, however the sizes divide.
        for (uint32_t pixel : square.argb) ASSERT_EQ(pixel, 0xFF4080C0u);
    }
}

TEST(SquareIcon, AveragesTheAreaRatherThanPickingAPixel) {
    // One-pixel black and white stripes: any pixel picked is black or white; their
    // average over each new pixel is grey.
    IconImage stripes = filled(8, 8, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) stripes.argb[y * 8 + x] = x % 2 ? 0xFFFFFFFF : 0xFF000000;
    const IconImage square = platform::squareIcon(stripes, 4);
    for (uint32_t pixel : square.argb) EXPECT_EQ(pixel, 0xFF808080u);
    // Three source pixels over two: the middle one is shared half and half.
    IconImage three = filled(3, 3, 0xFF000000);
    for (int y = 0; y < 3; ++y) three.argb[y * 3 + 2] = 0xFFFFFFFF;
    const IconImage two = platform::squareIcon(three, 2);
    EXPECT_EQ(at(two, 0, 0), 0xFF000000u);
    EXPECT_EQ(at(two, 1, 0), 0xFFAAAAAAu);  // (0.5 × black + 1 × white) / 1.5
}

TEST(SquareIcon, TransparentPixelsDoNotDarkenTheEdges) {
    // An opaque red pixel beside a transparent one (whose colour bytes are black):
    // their average is half-transparent red, not dark red.
    IconImage edge = filled(2, 2, 0);
    edge.argb[0] = edge.argb[2] = 0xFFFF0000;
    const IconImage one = platform::squareIcon(edge, 1);
    EXPECT_EQ(one.argb[0], 0x80FF0000u);
}

struct Placement {
    const char* name;
    int width;
    int height;
    int side;
    // The rectangle of the result that the image covers; the rest is transparent.
    int left, top, right, bottom;
};

TEST(SquareIcon, CentresTheImageOnATransparentSquare) {
    const Placement cases[] = {
        {"wider than tall", 4, 2, 4, 0, 1, 4, 3},
        {"taller than wide", 2, 4, 4, 1, 0, 3, 4},
        {"already square", 3, 3, 3, 0, 0, 3, 3},
        {"doubled", 4, 2, 8, 0, 2, 8, 6},
    };
    for (const Placement& c : cases) {
        SCOPED_TRACE(c.name);
        const IconImage square =
            platform::squareIcon(filled(c.width, c.height, 0xFF123456), c.side);
        ASSERT_EQ(square.width, c.side);
        ASSERT_EQ(square.height, c.side);
        for (int y = 0; y < c.side; ++y)
            for (int x = 0; x < c.side; ++x) {
                const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                EXPECT_EQ(at(square, x, y), inside ? 0xFF123456u : 0u) << x << "," << y;
            }
    }
}

TEST(SquareIcon, RefusesEmptyOrInconsistentImages) {
    IconImage short_ = filled(4, 4, 0xFF000000);
    short_.argb.pop_back();
    for (const IconImage& source : {IconImage{}, filled(0, 5, 0), short_}) {
        EXPECT_TRUE(platform::squareIcon(source, 16).argb.empty());
        EXPECT_TRUE(platform::windowIconSet(source).empty());
    }
    EXPECT_TRUE(platform::squareIcon(filled(4, 4, 0xFF000000), 0).argb.empty());
}

TEST(WindowIconSet, MakesEverySizeOfTheProjectsIcon) {
    IconImage prime;
    ASSERT_TRUE(platform::loadIconFile(LOQUARN_SOURCE_DIR "/res/Prime.ico", prime));
    ASSERT_EQ(prime.width, 175);
    ASSERT_EQ(prime.height, 148);
    const std::vector<IconImage> set = platform::windowIconSet(prime);
    ASSERT_EQ(set.size(), std::size(platform::kWindowIconSides));
    for (size_t i = 0; i < set.size(); ++i) {
        const int side = platform::kWindowIconSides[i];
        SCOPED_TRACE(side);
        ASSERT_EQ(set[i].width, side);
        ASSERT_EQ(set[i].height, side);
        // 148 rows centred in 175: the top and bottom strips are empty, the middle opaque.
        const int strip = 13 * side / 175;
        for (int x = 0; x < side; ++x) {
            if (strip > 0) {
                EXPECT_EQ(at(set[i], x, 0) >> 24, 0u);
                EXPECT_EQ(at(set[i], x, side - 1) >> 24, 0u);
            }
        }
        EXPECT_EQ(at(set[i], side / 2, side / 2) >> 24, 0xFFu);
        // The set may make a size from a larger one; it must come out as scaling the
        // icon itself does, but for rounding.
        const IconImage direct = platform::squareIcon(prime, side);
        for (size_t p = 0; p < direct.argb.size(); ++p)
            for (int shift : {0, 8, 16, 24}) {
                const int a = static_cast<int>(set[i].argb[p] >> shift & 0xFF);
                const int b = static_cast<int>(direct.argb[p] >> shift & 0xFF);
                ASSERT_LE(std::abs(a - b), 1) << "pixel " << p;
            }
    }
}

}  // namespace
