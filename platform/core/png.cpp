// PNG files through libpng's simplified interface, which converts any colour type and
// reports its errors without setjmp.
#include "png.h"

// The core directory has its own png.h on the include path, so libpng is named by its
// versioned directory.
#include <libpng16/png.h>

#include <cstdint>
#include <vector>

namespace platform {

namespace {

// Screenshots and test images are small; a larger header is refused before allocating.
constexpr png_uint_32 kMaxSide = 16384;

}  // namespace

// The pixel count must equal width times height, and both sides must be positive; otherwise the
// call returns false before libpng opens any file.
bool writePng(const std::string& path, const Pixmap& pixmap) {
    if (pixmap.width <= 0 || pixmap.height <= 0 ||
        pixmap.pixels.size() != static_cast<size_t>(pixmap.width) * pixmap.height)
        return false;
    // Three bytes a pixel with no padding between rows, which is the layout that the row stride of
    // 0 in the write call tells libpng to expect.
    std::vector<uint8_t> rgb(pixmap.pixels.size() * 3);
    for (size_t i = 0; i < pixmap.pixels.size(); ++i) {
        Pixel p = pixmap.pixels[i];
        // Each cast keeps the low eight bits of the shifted value: 0x336699 becomes the bytes 33,
        // 66, 99, and anything above bit 23 is dropped.
        rgb[i * 3] = static_cast<uint8_t>(p >> 16);
        rgb[i * 3 + 1] = static_cast<uint8_t>(p >> 8);
        rgb[i * 3 + 2] = static_cast<uint8_t>(p);
    }
    // The structure must start zeroed and carry its version before the first libpng call, which
    // checks both.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(pixmap.width);
    image.height = static_cast<png_uint_32>(pixmap.height);
    image.format = PNG_FORMAT_RGB;
    bool written = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return written;
}

// Every false return comes before pixmap is touched, so a failed read leaves the caller's image as
// it was.
bool readPng(const std::string& path, Pixmap& pixmap) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
    // Only the header has been read so far. A side of 16384 passes and 16385 is refused, which
    // also keeps the buffer size computed below within 32 bits.
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide ||
        image.height > kMaxSide) {
        png_image_free(&image);
        return false;
    }
    // Transparent pixels are composed over black, as a screenshot would show them.
    image.format = PNG_FORMAT_RGB;
    // PNG_IMAGE_SIZE depends on the format, so the format is set first: a 2 by 2 image needs 12
    // bytes as RGB.
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    png_color black{0, 0, 0};
    if (png_image_finish_read(&image, &black, rgb.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return false;
    }
    pixmap.width = static_cast<int>(image.width);
    pixmap.height = static_cast<int>(image.height);
    pixmap.pixels.resize(static_cast<size_t>(pixmap.width) * pixmap.height);
    // Reverses the packing in writePng: bytes 33, 66, 99 give 0x336699, with the bits above the
    // red byte left at zero.
    for (size_t i = 0; i < pixmap.pixels.size(); ++i)
        pixmap.pixels[i] = static_cast<Pixel>(rgb[i * 3]) << 16 |
                           static_cast<Pixel>(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
    png_image_free(&image);
    return true;
}

bool writeIconPng(const std::string& path, const IconImage& icon) {
    if (icon.width <= 0 || icon.height <= 0 ||
        icon.argb.size() != static_cast<size_t>(icon.width) * icon.height)
        return false;
    // Alpha moves from the top byte of the word to the last of four bytes, so 0x80FF0000 is
    // written as FF, 00, 00, 80. Colours are not multiplied by alpha.
    std::vector<uint8_t> rgba(icon.argb.size() * 4);
    for (size_t i = 0; i < icon.argb.size(); ++i) {
        uint32_t p = icon.argb[i];
        rgba[i * 4] = static_cast<uint8_t>(p >> 16);
        rgba[i * 4 + 1] = static_cast<uint8_t>(p >> 8);
        rgba[i * 4 + 2] = static_cast<uint8_t>(p);
        rgba[i * 4 + 3] = static_cast<uint8_t>(p >> 24);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(icon.width);
    image.height = static_cast<png_uint_32>(icon.height);
    image.format = PNG_FORMAT_RGBA;
    bool written = png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return written;
}

bool readIconPng(const std::string& path, IconImage& icon) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide ||
        image.height > kMaxSide) {
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    // No background colour is needed here, because the RGBA format keeps alpha instead of
    // composing it away.
    if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return false;
    }
    icon.width = static_cast<int>(image.width);
    icon.height = static_cast<int>(image.height);
    icon.argb.resize(static_cast<size_t>(icon.width) * icon.height);
    for (size_t i = 0; i < icon.argb.size(); ++i) {
        const uint8_t* p = &rgba[i * 4];
        // The casts come before the shifts because a byte promotes to signed int, where an alpha
        // of 0x80 or more shifted by 24 would not fit.
        icon.argb[i] = static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[0]) << 16 |
                       static_cast<uint32_t>(p[1]) << 8 | p[2];
    }
    png_image_free(&image);
    return true;
}

}  // namespace platform
