// What a real display shows, set against the headless render of the same steps: the
// report both the X11 and the Wayland scenarios give when the two differ.
#pragma once

#include <string>

#include "geometry.h"

namespace x11test {

// Adds a test failure counting the pixels that differ, and leaves both pictures beside the
// test for a look: FOLDER/TEST-STEP-DISPLAY.png and FOLDER/TEST-STEP-headless.png.
void reportDifferentPicture(const platform::Pixmap& shown, const platform::Pixmap& expected,
                            const std::string& folder, const char* display, const char* step);

}  // namespace x11test
