/*
 * Turns two unequal pictures into one gtest failure: it counts the differing pixels, writes both
 * as PNG files under a base name made from the running test and the step, and names that base in
 * the message.
 */
#include "picture_report.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "png.h"

namespace x11test {

namespace {

std::string testFileName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Outside a running test gtest gives no info, hence the fallback.
    std::string name = info ? info->name() : "test";
    // Parameterised tests have a slash in their names; file names must not.
    for (char& c : name)
        if (c == '/') c = '-';
    return name;
}

}  // namespace

void reportDifferentPicture(const platform::Pixmap& shown, const platform::Pixmap& expected,
                            const std::string& folder, const char* display, const char* step) {
    int different = 0;
    // Only the length both pictures share is compared: 100 pixels against 80 gives 80 comparisons.
    for (size_t i = 0; i < std::min(shown.pixels.size(), expected.pixels.size()); ++i)
        different += shown.pixels[i] != expected.pixels[i];
    const std::string base = folder + "/" + testFileName() + "-" + step;
    platform::writePng(base + "-" + display + ".png", shown);
    platform::writePng(base + "-headless.png", expected);
    ADD_FAILURE() << step << ": " << different << " pixels differ from the headless render; see "
                  << base << "-*.png";
}

}  // namespace x11test
