// Where the default font's face comes from: the system face by name, or a fallback face
// when the machine does not have it.
#pragma once

#include <string>

namespace platform {

struct FaceFile {
    std::string path;
    int index = 0;          // the face within a collection file
    bool fallback = false;  // another face standing in for the system face
};

// Finds the system face through a small fontconfig configuration of the layer's own: the
// standard font folders and caches, without the user's or the desktop's font settings.
// Where the face is not there, asks the machine's whole configuration for it and then for
// its sans-serif face. An environment that names a configuration of its own
// (FONTCONFIG_FILE, FONTCONFIG_PATH) is searched instead of the small one.
bool findFontFace(FaceFile& face, std::string& error);

}  // namespace platform
