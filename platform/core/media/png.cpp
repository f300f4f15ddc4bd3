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

bool writeImage(const std::string& path, int width, int height, png_uint_32 format,
                const std::vector<uint8_t>& bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = format;
    bool written = png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return written;
}

// Reads the whole file as 8-bit samples of `format`; `background` composes transparent
// pixels where the format has no alpha.
bool readImage(const std::string& path, png_uint_32 format, const png_color* background,
               png_uint_32& width, png_uint_32& height, std::vector<uint8_t>& bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide ||
        image.height > kMaxSide) {
        png_image_free(&image);
        return false;
    }
    image.format = format;
    bytes.resize(PNG_IMAGE_SIZE(image));
    const bool read = png_image_finish_read(&image, background, bytes.data(), 0, nullptr) != 0;
    width = image.width;
    height = image.height;
    png_image_free(&image);
    return read;
}

}  // namespace

bool writePng(const std::string& path, const Pixmap& pixmap) {
    if (pixmap.width <= 0 || pixmap.height <= 0 ||
        pixmap.pixels.size() != static_cast<size_t>(pixmap.width) * pixmap.height)
        return false;
    std::vector<uint8_t> rgb(pixmap.pixels.size() * 3);
    for (size_t i = 0; i < pixmap.pixels.size(); ++i) {
        Pixel p = pixmap.pixels[i];
        rgb[i * 3] = static_cast<uint8_t>(p >> 16);
        rgb[i * 3 + 1] = static_cast<uint8_t>(p >> 8);
        rgb[i * 3 + 2] = static_cast<uint8_t>(p);
    }
    return writeImage(path, pixmap.width, pixmap.height, PNG_FORMAT_RGB, rgb);
}

bool readPng(const std::string& path, Pixmap& pixmap) {
    // Transparent pixels are composed over black, as a screenshot would show them.
    const png_color black{0, 0, 0};
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    std::vector<uint8_t> rgb;
    if (!readImage(path, PNG_FORMAT_RGB, &black, width, height, rgb)) return false;
    pixmap.width = static_cast<int>(width);
    pixmap.height = static_cast<int>(height);
    pixmap.pixels.resize(static_cast<size_t>(pixmap.width) * pixmap.height);
    for (size_t i = 0; i < pixmap.pixels.size(); ++i)
        pixmap.pixels[i] = static_cast<Pixel>(rgb[i * 3]) << 16 |
                           static_cast<Pixel>(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
    return true;
}

bool writeIconPng(const std::string& path, const IconImage& icon) {
    if (icon.width <= 0 || icon.height <= 0 ||
        icon.argb.size() != static_cast<size_t>(icon.width) * icon.height)
        return false;
    std::vector<uint8_t> rgba(icon.argb.size() * 4);
    for (size_t i = 0; i < icon.argb.size(); ++i) {
        uint32_t p = icon.argb[i];
        rgba[i * 4] = static_cast<uint8_t>(p >> 16);
        rgba[i * 4 + 1] = static_cast<uint8_t>(p >> 8);
        rgba[i * 4 + 2] = static_cast<uint8_t>(p);
        rgba[i * 4 + 3] = static_cast<uint8_t>(p >> 24);
    }
    return writeImage(path, icon.width, icon.height, PNG_FORMAT_RGBA, rgba);
}

bool readIconPng(const std::string& path, IconImage& icon) {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    std::vector<uint8_t> rgba;
    if (!readImage(path, PNG_FORMAT_RGBA, nullptr, width, height, rgba)) return false;
    icon.width = static_cast<int>(width);
    icon.height = static_cast<int>(height);
    icon.argb.resize(static_cast<size_t>(icon.width) * icon.height);
    for (size_t i = 0; i < icon.argb.size(); ++i) {
        const uint8_t* p = &rgba[i * 4];
        icon.argb[i] = static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[0]) << 16 |
                       static_cast<uint32_t>(p[1]) << 8 | p[2];
    }
    return true;
}

}  // namespace platform
