// The program on Weston, which draws no frames: libdecor draws the title bar, and the
// window without a maximize box must not be maximized through it. Weston places windows
// where it likes, so the tests look for the program's pixels on its output.
#include "program_wayland.h"
#include "xvfb.h"

namespace waylandprogram {
namespace {

// What Weston's output shows, through weston-screenshooter.
bool screenshot(const wltest::Compositor& weston, platform::Pixmap& image) {
    const std::string directory = weston.runtimeDirectory() + "/shots";
    weston.run("rm -rf '" + directory + "' && mkdir '" + directory + "' && cd '" + directory +
               "' && timeout 10 weston-screenshooter >/dev/null 2>&1");
    const std::string name = weston.output("ls '" + directory + "' | head -n 1");
    return !name.empty() &&
           platform::readPng(directory + "/" + name.substr(0, name.find('\n')), image);
}

// Where `pattern` lies in `image` (whose alpha is ignored), or an empty rectangle.
platform::Rect findIn(const platform::Pixmap& image, const platform::Pixmap& pattern) {
    for (int y = 0; y + pattern.height <= image.height; ++y)
        for (int x = 0; x + pattern.width <= image.width; ++x) {
            bool same = true;
            for (int row = 0; row < pattern.height && same; ++row)
                same = std::equal(
                    pattern.row(row), pattern.row(row) + pattern.width, image.row(y + row) + x,
                    [](platform::Pixel a, platform::Pixel b) { return a == (b & 0xFFFFFF); });
            if (same) return {x, y, x + pattern.width, y + pattern.height};
        }
    return {};
}

// Waits until the output shows `pattern`; gives its place and the screenshot it was found
// in. When it never came, the place is empty and both pictures are left beside the test.
platform::Rect waitToShow(const wltest::Compositor& weston, const platform::Pixmap& pattern,
                          platform::Pixmap& shown, const char* step) {
    const auto deadline = Clock::now() + patience;
    do {
        if (screenshot(weston, shown)) {
            const platform::Rect found = findIn(shown, pattern);
            if (!found.empty()) return found;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (Clock::now() < deadline);
    x11test::reportDifferentPicture(shown, pattern, LOQUARN_WAYLAND_OUTPUT_DIR, "weston", step);
    return {};
}

// With no server-side decorations, libdecor draws the frame: the title bar lies just above
// the drawn area, which shows what the headless display shows.
TEST(ProgramOnWeston, ComesUpInLibdecorsFrameAndAnswers) {
    wltest::Compositor weston(wltest::Compositor::Kind::Weston);
    std::string error;
    ASSERT_TRUE(weston.start(error)) << error;
    harness::Session headless;
    const platform::Pixmap expected =
        headless.surfacePixels(headless.surfaceOf(headless.mainWindow()));
    platform::Pixmap desktop;
    ASSERT_TRUE(screenshot(weston, desktop));

    auto program = startProgram(weston);
    platform::Pixmap shown;
    const platform::Rect found = waitToShow(weston, expected, shown, "start");
    ASSERT_FALSE(found.empty()) << "the window's pixels are nowhere on the output; "
                                << program->errorOutput();
    // The strip above the drawn area is the frame's title bar, not the desktop.
    ASSERT_GE(found.top, 20);
    int changed = 0;
    const platform::Rect titleBar{found.left, found.top - 20, found.right, found.top};
    for (int y = titleBar.top; y < titleBar.bottom; ++y)
        for (int x = titleBar.left; x < titleBar.right; ++x)
            changed += (shown.at(x, y) & 0xFFFFFF) != (desktop.at(x, y) & 0xFFFFFF);
    EXPECT_GT(changed, titleBar.width() * titleBar.height() * 3 / 4)
        << "no title bar above the window";

    // Still in its event loop: it notices the compositor going and ends as it should.
    weston.kill();
    expectExit(*program, 1);
}

// Weston shown on an X display, so that XTest gives its seat a pointer, used as a person
// uses it: xdotool `actions` at a point of the output. Weston moves its pointer by the X
// pointer's relative moves only, so the pointer first runs into a corner.
void pointerAt(const x11test::Xvfb& x, int left, int top, const std::string& actions) {
    ASSERT_EQ(std::system(("DISPLAY=" + x.display() +
                           " timeout 10 xdotool mousemove 1023 767 mousemove 0 0 mousemove " +
                           std::to_string(left) + " " + std::to_string(top) + " " + actions)
                              .c_str()),
              0);
}

TEST(ProgramOnWestonWithAPointer, TheFramesMaximizeButtonLeavesTheWindowAtItsSize) {
    x11test::Xvfb x;
    std::string error;
    ASSERT_TRUE(x.start(error, "1024x768x24")) << error;
    wltest::Compositor weston(wltest::Compositor::Kind::Weston);
    weston.showOnXDisplay(x.display());
    ASSERT_TRUE(weston.start(error)) << error;
    harness::Session headless;
    const HWND main = headless.mainWindow();
    const platform::Pixmap expected = headless.surfacePixels(headless.surfaceOf(main));

    auto program = startProgram(weston);
    platform::Pixmap atStart;
    const platform::Rect found = waitToShow(weston, expected, atStart, "start");
    ASSERT_FALSE(found.empty()) << program->errorOutput();
    // libdecor's buttons, 32 pixels wide on its 24-pixel title bar, from the right: close,
    // maximize, minimize.
    ASSERT_GE(found.top, 24);
    ASSERT_NO_FATAL_FAILURE(pointerAt(x, found.right - 48, found.top - 12, "click 1"));

    // Then the File menu, which opens only once the program has handled what came before.
    platform::Pixmap shown;
    platform::Rect bar;
    headless.onGui([&] { bar = platform::menuBarItemRect(main, 0); });
    const int barX = (bar.left + bar.right) / 2;
    const int barY = (bar.top + bar.bottom) / 2;
    headless.clickSurface(headless.surfaceOf(main), barX, barY);
    const platform::SurfaceId popup = headless.shownSurfaceOfKind(platform::SurfaceKind::Popup);
    ASSERT_NE(popup, 0u);
    // The menu opens on the press; Weston grants its grab only while the button is down.
    ASSERT_NO_FATAL_FAILURE(pointerAt(x, found.left + barX, found.top + barY, "mousedown 1"));
    // Its lower half, clear of the pointer's image.
    const platform::Pixmap menu = headless.surfacePixels(popup);
    const platform::Pixmap lowerHalf =
        harness::crop(menu, {0, menu.height / 2, menu.width, menu.height});
    ASSERT_FALSE(waitToShow(weston, lowerHalf, shown, "menu").empty())
        << "the File menu did not open where the window was: maximized after all?";
    ASSERT_EQ(std::system(("DISPLAY=" + x.display() + " timeout 10 xdotool mouseup 1").c_str()), 0);

    // Beside the window, past the frame's shadow, the desktop still shows as at the start.
    const int beside = found.right + 40 < shown.width ? found.right + 40 : found.left - 40;
    ASSERT_GE(beside, 0);
    for (int y = found.top; y < found.bottom; ++y)
        ASSERT_EQ(shown.at(beside, y) & 0xFFFFFF, atStart.at(beside, y) & 0xFFFFFF)
            << "the window grew past " << beside << "," << y;

    weston.kill();
    expectExit(*program, 1);
}

}  // namespace
}  // namespace waylandprogram
