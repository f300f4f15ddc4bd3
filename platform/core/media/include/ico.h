// Reading Windows .ico files into straight-alpha images.
#pragma once

#include <cstddef>
#include <cstdint>

#include "geometry.h"

namespace platform {

// Decodes the image of an .ico file held in memory that best fits a window icon.
// Returns false for anything it cannot read safely; `image` is then left empty.
bool decodeIcon(const uint8_t* data, size_t size, IconImage& image);

// Reads an .ico file. Returns false, reporting nothing, when the file is missing,
// unreadable, not a regular file or not a valid icon.
bool loadIconFile(const char* path, IconImage& image);

}  // namespace platform
