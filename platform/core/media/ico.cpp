// The .ico decoder. Every size and offset of the file is checked against the bytes actually
// there before it is used, and an image's dimensions are checked before anything is
// allocated for it, so that a damaged or hostile file is refused rather than read past.
#include "ico.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <string_view>
#include <vector>

// The core directory has its own png.h on the include path, so libpng is named by its
// versioned directory.
#include <libpng16/png.h>

namespace platform {

namespace {

constexpr int kMaxSide = 256;
constexpr size_t kDirectoryHeaderSize = 6;
constexpr size_t kDirectoryEntrySize = 16;
constexpr size_t kInfoHeaderSize = 40;
// BITMAPV5HEADER, the largest header the bitmap format defines.
constexpr size_t kLargestInfoHeaderSize = 124;
constexpr uint32_t kBiRgb = 0;
// An icon file worth reading is far smaller: 256 x 256 at 32 bits is 264 KiB.
constexpr off_t kMaxFileSize = 4 * 1024 * 1024;
// A PNG entry can still fail deep inside its compressed data, after its header was
// accepted. Each attempt costs up to a full inflate, so a directory of thousands of
// damaged PNG entries is given up on after a few.
constexpr int kMaxPngAttempts = 4;

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint16_t readU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t readU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint32_t readU32BigEndian(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}

// One usable image of the directory, with what its header says about it.
struct Candidate {
    const uint8_t* data = nullptr;
    size_t size = 0;
    int width = 0;
    int height = 0;
    int depth = 0;  // bits per pixel
    bool png = false;
    // The layout of a bitmap entry.
    size_t headerSize = 0;
    unsigned paletteCount = 0;
    size_t colourStride = 0;
    size_t maskStride = 0;
};

// The directory's width and height bytes count 256 as 0.
int directorySide(uint8_t byte) {
    return byte == 0 ? 256 : byte;
}

bool inspectPng(const uint8_t* entry, size_t size, Candidate& candidate) {
    // Signature, then the IHDR chunk: length, type, width, height, bit depth, colour type.
    constexpr size_t kIhdrEnd = 8 + 4 + 4 + 13;
    if (size < kIhdrEnd || readU32BigEndian(entry + 8) != 13 ||
        std::string_view(reinterpret_cast<const char*>(entry + 12), 4) != "IHDR")
        return false;
    uint32_t width = readU32BigEndian(entry + 16);
    uint32_t height = readU32BigEndian(entry + 20);
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return false;
    int bitDepth = entry[24];
    int channels = 0;
    switch (entry[25]) {
        case 0:
            channels = 1;
            break;  // gray
        case 2:
            channels = 3;
            break;  // RGB
        case 3:
            channels = 1;
            break;  // palette
        case 4:
            channels = 2;
            break;  // gray and alpha
        case 6:
            channels = 4;
            break;  // RGBA
        default:
            return false;
    }
    candidate.width = static_cast<int>(width);
    candidate.height = static_cast<int>(height);
    candidate.depth = channels * bitDepth;
    candidate.png = true;
    return true;
}

bool inspectBitmap(const uint8_t* entry, size_t size, Candidate& candidate) {
    if (size < kInfoHeaderSize) return false;
    uint32_t headerSize = readU32(entry);
    int32_t width = static_cast<int32_t>(readU32(entry + 4));
    // The height counts the colour rows and the mask rows together.
    int32_t doubledHeight = static_cast<int32_t>(readU32(entry + 8));
    uint16_t planes = readU16(entry + 12);
    uint16_t bitCount = readU16(entry + 14);
    uint32_t compression = readU32(entry + 16);
    uint32_t coloursUsed = readU32(entry + 32);
    if (headerSize < kInfoHeaderSize || headerSize > kLargestInfoHeaderSize || headerSize > size)
        return false;
    if (width < 1 || width > kMaxSide || doubledHeight < 2 || doubledHeight > 2 * kMaxSide ||
        doubledHeight % 2 != 0)
        return false;
    if (planes != 1 || compression != kBiRgb) return false;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
        return false;
    unsigned paletteCount = 0;
    if (bitCount <= 8) {
        unsigned formatColours = 1u << bitCount;
        if (coloursUsed > formatColours) return false;
        paletteCount = coloursUsed == 0 ? formatColours : coloursUsed;
    } else if (coloursUsed != 0) {
        return false;
    }
    int height = doubledHeight / 2;
    size_t colourStride = (static_cast<size_t>(width) * bitCount + 31) / 32 * 4;
    size_t maskStride = (static_cast<size_t>(width) + 31) / 32 * 4;
    size_t needed = headerSize + static_cast<size_t>(paletteCount) * 4 +
                    (colourStride + maskStride) * static_cast<size_t>(height);
    if (needed > size) return false;
    candidate.width = width;
    candidate.height = height;
    candidate.depth = bitCount;
    candidate.png = false;
    candidate.headerSize = headerSize;
    candidate.paletteCount = paletteCount;
    candidate.colourStride = colourStride;
    candidate.maskStride = maskStride;
    return true;
}

// Checks the directory entry at `index` and the header of its image.
bool inspectEntry(const uint8_t* data, size_t size, size_t index, Candidate& candidate) {
    const uint8_t* record = data + kDirectoryHeaderSize + index * kDirectoryEntrySize;
    uint32_t entrySize = readU32(record + 8);
    uint32_t offset = readU32(record + 12);
    if (offset > size || entrySize > size - offset) return false;
    candidate = Candidate{};
    candidate.data = data + offset;
    candidate.size = entrySize;
    bool png = entrySize >= sizeof kPngSignature &&
               std::equal(std::begin(kPngSignature), std::end(kPngSignature), candidate.data);
    if (!(png ? inspectPng(candidate.data, entrySize, candidate)
              : inspectBitmap(candidate.data, entrySize, candidate)))
        return false;
    return candidate.width == directorySide(record[0]) &&
           candidate.height == directorySide(record[1]);
}

// Larger images first, then deeper colour, then the earlier entry.
bool ranksAbove(const Candidate& a, size_t aIndex, const Candidate& b, size_t bIndex) {
    long aArea = static_cast<long>(a.width) * a.height;
    long bArea = static_cast<long>(b.width) * b.height;
    if (aArea != bArea) return aArea > bArea;
    if (a.depth != b.depth) return a.depth > b.depth;
    return aIndex < bIndex;
}

void decodeBitmap(const Candidate& c, IconImage& image) {
    const uint8_t* palette = c.data + c.headerSize;
    const uint8_t* colours = palette + static_cast<size_t>(c.paletteCount) * 4;
    const uint8_t* mask = colours + c.colourStride * static_cast<size_t>(c.height);
    image.width = c.width;
    image.height = c.height;
    image.argb.assign(static_cast<size_t>(c.width) * c.height, 0);

    bool useAlpha = false;
    if (c.depth == 32) {
        for (int row = 0; row < c.height && !useAlpha; ++row)
            for (int x = 0; x < c.width && !useAlpha; ++x)
                useAlpha = colours[row * c.colourStride + x * 4 + 3] != 0;
    }

    // The palette as pixels, once: indices past a shortened palette have no colour of their
    // own and stay black.
    uint32_t colourOf[256] = {};
    for (unsigned index = 0; index < c.paletteCount; ++index) {
        const uint8_t* bgr = palette + index * 4;
        colourOf[index] = static_cast<uint32_t>(bgr[2]) << 16 | bgr[1] << 8 | bgr[0];
    }
    const unsigned indexMask = c.depth <= 8 ? (1u << c.depth) - 1 : 0;

    for (int row = 0; row < c.height; ++row) {
        // Rows are stored bottom-up.
        const uint8_t* source = colours + static_cast<size_t>(row) * c.colourStride;
        const uint8_t* maskRow = mask + static_cast<size_t>(row) * c.maskStride;
        uint32_t* target = &image.argb[static_cast<size_t>(c.height - 1 - row) * c.width];
        for (int x = 0; x < c.width; ++x) {
            uint32_t rgb = 0;
            uint32_t alpha = 0xFF;
            if (c.depth <= 8) {
                // The pixel's bits, the leftmost pixel in the most significant bits.
                const unsigned bit = static_cast<unsigned>(x) * static_cast<unsigned>(c.depth);
                const unsigned shift = 8 - static_cast<unsigned>(c.depth) - (bit & 7);
                rgb = colourOf[(source[bit >> 3] >> shift) & indexMask];
            } else {
                const uint8_t* bgr = source + static_cast<size_t>(x) * (c.depth / 8);
                rgb = static_cast<uint32_t>(bgr[2]) << 16 | bgr[1] << 8 | bgr[0];
                if (useAlpha) alpha = bgr[3];
            }
            if (!useAlpha && (maskRow[x / 8] >> (7 - x % 8) & 1) != 0) {
                rgb = 0;
                alpha = 0;
            }
            target[x] = alpha << 24 | rgb;
        }
    }
}

bool decodePng(const Candidate& c, IconImage& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&png, c.data, c.size) == 0) return false;
    if (static_cast<int>(png.width) != c.width || static_cast<int>(png.height) != c.height) {
        png_image_free(&png);
        return false;
    }
    png.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr) == 0) {
        png_image_free(&png);
        return false;
    }
    png_image_free(&png);
    image.width = c.width;
    image.height = c.height;
    image.argb.resize(static_cast<size_t>(c.width) * c.height);
    for (size_t i = 0; i < image.argb.size(); ++i) {
        const uint8_t* p = &rgba[i * 4];
        image.argb[i] = static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[0]) << 16 |
                        static_cast<uint32_t>(p[1]) << 8 | p[2];
    }
    return true;
}

}  // namespace

bool decodeIcon(const uint8_t* data, size_t size, IconImage& image) {
    image = IconImage{};
    if (data == nullptr || size < kDirectoryHeaderSize) return false;
    if (readU16(data) != 0 || readU16(data + 2) != 1) return false;
    size_t count = readU16(data + 4);
    if (count == 0 || count > (size - kDirectoryHeaderSize) / kDirectoryEntrySize) return false;

    // Candidates are tried best first. Each round picks the best entry ranked below the
    // previous pick, so nothing is allocated per entry however long the directory is.
    Candidate previous;
    size_t previousIndex = 0;
    bool havePrevious = false;
    int pngAttempts = 0;
    for (;;) {
        Candidate best;
        size_t bestIndex = 0;
        bool haveBest = false;
        for (size_t index = 0; index < count; ++index) {
            Candidate candidate;
            if (!inspectEntry(data, size, index, candidate)) continue;
            if (candidate.png && pngAttempts >= kMaxPngAttempts) continue;
            if (havePrevious && !ranksAbove(previous, previousIndex, candidate, index)) continue;
            if (!haveBest || ranksAbove(candidate, index, best, bestIndex)) {
                best = candidate;
                bestIndex = index;
                haveBest = true;
            }
        }
        if (!haveBest) return false;
        if (!best.png) {
            decodeBitmap(best, image);
            return true;
        }
        if (decodePng(best, image)) return true;
        image = IconImage{};
        ++pngAttempts;
        previous = best;
        previousIndex = bestIndex;
        havePrevious = true;
    }
}

bool loadIconFile(const char* path, IconImage& image) {
    image = IconImage{};
    if (path == nullptr) return false;
    // Non-blocking, so that opening a FIFO without a writer returns at once; the type
    // check below then refuses it.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0 ||
        status.st_size > kMaxFileSize) {
        close(fd);
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(status.st_size));
    size_t filled = 0;
    while (filled < bytes.size()) {
        ssize_t got = read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            close(fd);
            return false;
        }
        if (got == 0) break;
        filled += static_cast<size_t>(got);
    }
    close(fd);
    // A file that shrank while being read is decoded as far as it goes; the decoder
    // refuses whatever no longer fits.
    return decodeIcon(bytes.data(), filled, image);
}

}  // namespace platform
