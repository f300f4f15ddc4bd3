// The .ico decoder: every supported layout decodes to the right pixels, the best image is
// chosen, and the project's own icon and icon files on disk are read.
#include <gtest/gtest.h>

#include "ico_files.h"

namespace icotest {
namespace {

// Icons are built in memory, decoded, and compared pixel by pixel with a function that gives the
// expected top-down ARGB colour. The first tests cover each bit depth, the mask against real
// alpha, one icon spelled out byte by byte, and PNG entries. The next ones put several entries in
// one file and tell the chosen image by its width and colour. The last ones go through
// loadIconFile with real paths, using a fixture that makes a temporary directory and empties it
// afterwards.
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
    // Gives the colour the decoder should produce. An index past a short palette is opaque black:
    // with 4 bits and 6 colours, pixel (4, 1) holds 7 and gives 0xFF000000. paletteOf(256) serves
    // every count because a colour depends only on its index.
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
        // Red follows x, green follows y and blue is fixed, so swapped channels or axes show. The
        // top byte stays 0, so at 32 bits no pixel has alpha and the mask decides.
        return static_cast<uint32_t>(x * 0x0A0000 + y * 0x001100 + 0x33);
    };
    // Several widths need row padding to 4 bytes: 33 pixels at 1 bit take 8 bytes, and 5 pixels at
    // 24 bits take 15, stored as 16.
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
        // A full palette is announced as 0 and only a short one by its count, such as 6 of 16. The
        // depth is tested first because shifting 1 by 32 is undefined.
        s.coloursUsed = c.bitCount <= 8 && c.paletteSize < (1 << c.bitCount) ? c.paletteSize : 0;
        s.pixel = c.stored;
        const int height = c.height;
        s.transparent = [&](int x, int y) { return masked(x, y, height); };
        IconImage image;
        ASSERT_TRUE(decode(iconFile(s), image));
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, c.height);
        // A masked pixel must be 0 as a whole, colour included, not merely transparent.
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
    // Alpha runs 0, 80, 160, 240 across. Pixels with alpha 0 keep their colour, so (0, 1) must
    // come back as 0x00401234.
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
    // Index 2 is the bottom-left pixel: stored white, but hidden by the mask bit 0x80.
    EXPECT_EQ(image.argb[2], 0x00000000u);
    EXPECT_EQ(image.argb[3], 0xFF000000u);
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
    // The image still holds the 20 x 12 result, so this decode must also replace what was there.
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
        // Index 1 exists at every palette depth, 1 bit included.
        s.palette[1] = colour;
        s.pixel = [](int, int) { return 1u; };
    } else {
        // The colours passed in have a zero top byte, so a 32-bit entry counts as having no alpha
        // and decodes opaque.
        s.pixel = [colour](int, int) { return colour; };
    }
    return {bitmapEntry(s), width, height};
}

TEST(DecodeIcon, ChoosesTheLargestThenTheDeepestImage) {
    Entry broken = solid(64, 64, 8, 0x999999);
    // iconFile records the shortened length, so the entry still lies within the file. It is the
    // header's claim of 64 x 64 that no longer fits: 2836 of 5672 bytes remain.
    broken.image.resize(broken.image.size() / 2);  // pixels missing
    Bytes corruptPng = pngBytes(64, 64, gradient);
    corruptPng.resize(corruptPng.size() - 30);  // IDAT cut short

    struct Case {
        const char* name;
        std::vector<Entry> entries;
        int width;
        uint32_t colour;
    };
    // Both spoiled entries are the largest in their lists, so a decoder that gave up after its
    // first choice would fail those cases.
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
        // Alpha is left out because the PNG's first pixel has alpha 40 where the solid entries are
        // opaque; its colour is 0x000077.
        EXPECT_EQ(image.argb[0] & 0xFFFFFF, c.colour);
    }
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
        // Every entry points at one image, which will follow the 96006 bytes of directory. The
        // vector's size gives that offset only until the insert below.
        putU32(file, at + 12, static_cast<uint32_t>(file.size()));
    }
    file.insert(file.end(), image.begin(), image.end());
    IconImage decoded;
    ASSERT_TRUE(decode(file, decoded));
    EXPECT_EQ(decoded.width, 9);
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

// Gives each test its own temporary directory. path() records a name without creating anything,
// and TearDown removes what was recorded; a file made without it would make the final rmdir fail.
class IconFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the X's in place, so this has to be a writable array.
        char pattern[] = "/tmp/ico-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
    }
    void TearDown() override {
        // std::remove also takes an empty directory, and its failures are ignored, so names never
        // created or recorded twice do no harm.
        for (const std::string& name : created_) std::remove(name.c_str());
        rmdir(directory_.c_str());
    }
    std::string path(const std::string& name) {
        created_.push_back(directory_ + "/" + name);
        return created_.back();
    }
    std::string write(const std::string& name, const Bytes& bytes) {
        std::string p = path(name);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its name is returned.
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
        // Grows the 1166-byte icon to 64 MiB. The file still begins with a valid icon, so its
        // content alone would not explain a refusal.
        ASSERT_EQ(truncate(huge.c_str(), 64 * 1024 * 1024), 0);
    }
    const std::string sub = path("folder.ico");
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    // The write calls run while the array is built, so their files exist before the loop starts.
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
}  // namespace icotest
