// PNG files of pixel buffers, through libpng: screenshots and test expectations.
#pragma once

#include <string>

#include "geometry.h"

namespace platform {

bool writePng(const std::string& path, const Pixmap& pixmap);
bool readPng(const std::string& path, Pixmap& pixmap);

}  // namespace platform
