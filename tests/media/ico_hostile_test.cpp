// The .ico decoder against damaged and hostile files: each is refused, or decoded to a
// sound image, without reading past its end.
#include <gtest/gtest.h>

#include "ico_files.h"

namespace icotest {
namespace {

// Bad files are made from the shared builders, mainly by poking bytes into a good icon, by
// changing the settings before it is built, or by altering a PNG before it is wrapped. A table of
// named makers is run one case at a time through decode(), which must refuse each file and leave
// the image empty. Two sweeps then take one bitmap icon and one PNG icon, cutting them at every
// length and overwriting every byte. The second sweep accepts a success as long as both sides stay
// within 1 to 256.
Bytes pngWithHeader(int width, int height, uint8_t colourType) {
    Bytes png = pngBytes(8, 8, gradient);
    for (int i = 0; i < 4; ++i) {
        // PNG stores numbers high byte first, unlike the icon's own fields, so putU32 does not
        // serve: 300 becomes 00 00 01 2C.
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
    // The bitmap header follows 6 bytes of directory header and one 16-byte entry, which puts it
    // at 22 and its width at 26.
    constexpr size_t kBiWidth = kHeader + 4, kBiHeight = kHeader + 8, kPlanes = kHeader + 12,
                     kBitCount = kHeader + 14, kCompression = kHeader + 16,
                     kColoursUsed = kHeader + 32;
    // Turns a byte edit into a maker. The edit is captured by value because the maker outlives
    // this call, and each run builds a new icon, so no damage carries over to the next case.
    auto changed = [](std::function<void(Bytes&)> change) {
        return [change] {
            Bytes b = iconFile(smallBitmap());
            change(b);
            return b;
        };
    };
    // Changes the settings before building, so the directory's size and offset still match the
    // entry and only the setting under test is out of range.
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
    // The base file is 1166 bytes: 22 of directory, then an entry of 1144 (40 header, 1024
    // palette, 5 rows of 12 + 4). A claimed size of 1166 from offset 22 overruns the file, and
    // 1143 is one byte short of the pixels.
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
             // Added in 32 bits, 0xFFFFFFF0 + 0x20 wraps to 0x10, which would seem to end inside
             // the file.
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
             // One bit can index two colours. All three are written and announced, so the pixels
             // sit where the count says and only the count is wrong.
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
             // The closing chunk is 12 bytes and the CRC before it 4, so this cut also takes the
             // last 4 bytes of compressed data.
             png.resize(png.size() - 20);
             return png;
         }, 8, 8)},
        {"PNG data damaged",
         withPng([] {
             Bytes png = pngBytes(8, 8, gradient);
             // Counted the same way, this is the first of the last 4 bytes of compressed data; the
             // length and the chunk layout stay intact.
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
             // Spoils the type of the first chunk, while the signature in bytes 0 to 7 still marks
             // the entry as a PNG.
             png[12] = 'X';
             return png;
         }, 8, 8)},
        {"thousands of entries, all broken",
         [] {
             Entry broken{bitmapEntry(smallBitmap()), 9, 5};
             // 100 bytes hold the whole header but only 15 of the 256 palette colours.
             broken.image.resize(100);
             return iconFile(std::vector<Entry>(3000, broken));
         }},
        {"thousands of damaged PNG entries",
         [] {
             Bytes png = pngBytes(256, 256, gradient);
             // Drops only the closing chunk and the last data CRC, so the damage lies at the very
             // end of the image.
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
                 // The directory already has its full length, so the file's size is where the
                 // image will land: 6 + 16 x 65535 = 1048566. The append has to wait until after
                 // this loop.
                 putU32(file, 6 + 16 * i + 12, static_cast<uint32_t>(file.size()));
             }
             file.insert(file.end(), png.begin(), png.end());
             return file;
         }},
    };
    // If the base icon were refused too, the refusals below would prove nothing.
    ASSERT_TRUE(decode(iconFile(smallBitmap())));
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.name);
        IconImage image;
        // Starting from a filled image shows that a refusal clears the output rather than leaving
        // it untouched.
        image.width = 1;
        image.argb = {1};
        EXPECT_FALSE(decode(c.make(), image));
        EXPECT_EQ(image.width, 0);
        EXPECT_TRUE(image.argb.empty());
    }
    EXPECT_FALSE(platform::decodeIcon(nullptr, 100, *std::make_unique<IconImage>()));
}

TEST(DecodeIcon, RefusesEveryTruncation) {
    // In both files the image runs to the last byte, so a cut of even one byte takes something the
    // entry claims.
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
            // Where the byte already holds the value, the file is unchanged and still decodes, one
            // reason success is allowed here.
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

}  // namespace
}  // namespace icotest
