// PNG files of pixel buffers, through libpng: screenshots, test expectations and icons.
#pragma once

#include <string>

#include "geometry.h"

namespace platform {

bool writePng(const std::string& path, const Pixmap& pixmap);
bool readPng(const std::string& path, Pixmap& pixmap);

// Icons keep their alpha channel: 8-bit RGBA files.
bool writeIconPng(const std::string& path, const IconImage& icon);
bool readIconPng(const std::string& path, IconImage& icon);

}  // namespace platform
