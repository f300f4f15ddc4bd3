// The .ico decoder on arbitrary files. A file is either refused, leaving the image empty,
// or decoded into an image of 1 to 256 pixels a side with one pixel per position.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ico.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An allocation of exactly the file's size, so that any read past its end is caught.
    std::vector<uint8_t> file(data, data + size);
    platform::IconImage image;
    image.width = 7;
    image.argb.assign(3, 0);
    const bool decoded = platform::decodeIcon(file.data(), file.size(), image);
    if (decoded) {
        if (image.width < 1 || image.width > 256 || image.height < 1 || image.height > 256 ||
            image.argb.size() != static_cast<size_t>(image.width) * image.height) {
            std::fprintf(stderr, "ico fuzzer: decoded a %d x %d image with %zu pixels\n",
                         image.width, image.height, image.argb.size());
            std::abort();
        }
    } else if (image.width != 0 || image.height != 0 || !image.argb.empty()) {
        std::fprintf(stderr, "ico fuzzer: a refused file left an image behind\n");
        std::abort();
    }
    return 0;
}
