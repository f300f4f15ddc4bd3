// The X11 backend's pixels: presenting, exposures and resizes.
#include "x11_backend_fixture.h"

namespace x11backendtest {
namespace {

// The surface is 200 by 120, the size of the pattern, so the first present covers it whole and
// gives a known starting picture.
TEST_F(X11Backend, PresentShowsTheDirtyRectanglesOnly) {
    const SurfaceId surface = showMain({50, 50, 250, 170});
    const Window window = windowOf(surface);
    platform::Pixmap pixels = pattern(200, 120, 0x123456);
    backend_->present(surface, pixels, {pixels.bounds()});
    expectPixels(window, pixels, pixels.bounds());

    // The core changes two places but names only one as dirty.
    const platform::Pixmap before = pixels;
    pixels.fill({10, 20, 60, 50}, 0xBDFCFB);
    pixels.fill({150, 90, 160, 100}, 0xFF0000);
    // The red square at (150,90) stays out of the list, so `expected` starts from the old frame
    // and gets only the first fill. Red on the screen would mean that present copied more than it
    // was told to.
    backend_->present(surface, pixels, {{10, 20, 60, 50}});
    platform::Pixmap expected = before;
    expected.fill({10, 20, 60, 50}, 0xBDFCFB);
    expectPixels(window, expected, expected.bounds());
}

// A server whose pixels are not the core's takes copies in its own format, through shared
// memory where it runs on this machine: each channel keeps its top bits.
class X11BackendAtSixteenBits : public X11Backend {
  protected:
    static void SetUpTestSuite() { startServer("1280x1024x16"); }
};

TEST_F(X11BackendAtSixteenBits, PresentConvertsToTheServersFormat) {
    const SurfaceId surface = showMain({50, 50, 250, 170});
    const Window window = windowOf(surface);
    struct Case {
        platform::Pixel core;
        platform::Pixel server;  // 5 bits of red, 6 of green, 5 of blue
    };
    const Case cases[] = {{0xFF0000, 0xF800}, {0x00FF00, 0x07E0}, {0x0000FF, 0x001F},
                          {0xFFFFFF, 0xFFFF}, {0x000000, 0x0000}, {0x84C2A1, 0x8614}};
    platform::Pixmap pixels;
    pixels.resize(200, 120, 0);
    platform::Pixmap expected;
    expected.resize(200, 120, 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Rect band{static_cast<int>(i) * 30, 0, static_cast<int>(i) * 30 + 30, 120};
        pixels.fill(band, cases[i].core);
        expected.fill(band, cases[i].server);
    }
    backend_->present(surface, pixels, {pixels.bounds()});
    expectPixels(window, expected, {0, 0, 180, 120});

    // A later present of a part changes that part only.
    pixels.fill({10, 10, 40, 40}, 0x0000FF);
    backend_->present(surface, pixels, {{10, 10, 40, 40}});
    expected.fill({10, 10, 40, 40}, 0x001F);
    expectPixels(window, expected, {0, 0, 180, 120});
}

TEST_F(X11Backend, ExposureAsksForTheLastFrameAgainNotForANewOne) {
    const SurfaceId surface = showMain({50, 50, 250, 170});
    const Window window = windowOf(surface);
    const platform::Pixmap pixels = pattern(200, 120, 0x654321);
    backend_->present(surface, pixels, {pixels.bounds()});
    expectPixels(window, pixels, pixels.bounds());
    // Showing the window can itself cause exposures; they are cleared so that the loop below
    // judges only those caused by the cover.
    drain();
    clearEvents();

    // Another client's window covers part of ours and goes away again.
    const Window cover = XCreateSimpleWindow(observer_, DefaultRootWindow(observer_), 80, 70, 100,
                                             60, 0, 0, 0xFFFFFF);
    XSetWindowAttributes attributes;
    // Override-redirect keeps a window manager from moving or framing the cover. It must be set
    // before mapping, when a manager would step in.
    attributes.override_redirect = True;
    XChangeWindowAttributes(observer_, cover, CWOverrideRedirect, &attributes);
    XMapRaised(observer_, cover);
    XSync(observer_, False);
    drain(std::chrono::milliseconds(100));
    XDestroyWindow(observer_, cover);
    XSync(observer_, False);

    // The covered part comes back as pixels to present again, never as pixels to draw:
    // the program's result line, which it never draws again, must survive.
    drain();
    // The cover's (80,70) on the screen is (30,20) in a surface at (50,50), and its 100 by 60
    // pixels end at (129,79). The area may come back in several rectangles, so the two corners are
    // collected over all the events.
    bool cornersBack[2] = {false, false};
    for (const Event& e : events_) {
        EXPECT_NE(e.type, Event::Type::Exposed) << "the last frame covers the window";
        if (e.type != Event::Type::Uncovered || e.surface != surface) continue;
        cornersBack[0] = cornersBack[0] || e.area.contains(30, 20);
        cornersBack[1] = cornersBack[1] || e.area.contains(129, 79);
        backend_->present(surface, pixels, {e.area});
    }
    EXPECT_TRUE(cornersBack[0] && cornersBack[1]) << "the covered part is not asked for";
    expectPixels(window, pixels, pixels.bounds());
}

TEST_F(X11Backend, GrowingExposesOnlyTheNewStripsAndShrinkingNothing) {
    const SurfaceId surface = showMain({50, 50, 150, 130});
    const Window window = windowOf(surface);
    const platform::Pixmap pixels = pattern(100, 80, 0x0F0F0F);
    backend_->present(surface, pixels, {pixels.bounds()});
    expectPixels(window, pixels, pixels.bounds());
    drain();
    clearEvents();

    // The user drags the border: the display resizes the window, not the core.
    XResizeWindow(observer_, window, 140, 100);
    XSync(observer_, False);
    const Event configured = waitForType(Event::Type::Configured, surface);
    // The origin stays and the new size is added to it: 50 + 140 = 190 and 50 + 100 = 150.
    EXPECT_EQ(configured.content, (Rect{50, 50, 190, 150}));
    drain();
    bool stripsExposed = false;
    for (const Event& e : events_) {
        if (e.type != Event::Type::Exposed) continue;
        stripsExposed = true;
        // The old content was 100 by 80, so a new strip starts at x 100 or beyond, or at y 80 or
        // beyond. A rectangle starting before both would ask for pixels the window already has.
        EXPECT_TRUE(e.area.left >= 100 || e.area.top >= 80)
            << "exposed " << e.area.left << "," << e.area.top << " " << e.area.right << ","
            << e.area.bottom;
    }
    EXPECT_TRUE(stripsExposed);
    // The old pixels stay where they were.
    platform::Pixmap grown = pixels;
    // The added area is filled with 0 only to match the window's size; the comparison is limited
    // to the old bounds.
    grown.resize(140, 100, 0);
    expectPixels(window, grown, pixels.bounds());

    // The exposures from growing must go first, or the check after shrinking would fail on them.
    clearEvents();
    XResizeWindow(observer_, window, 60, 50);
    XSync(observer_, False);
    EXPECT_EQ(waitForType(Event::Type::Configured, surface).content, (Rect{50, 50, 110, 100}));
    drain();
    for (const Event& e : events_) EXPECT_NE(e.type, Event::Type::Exposed);
}

TEST_F(X11Backend, OwnGeometryChangesAreNotReportedBack) {
    const SurfaceId surface = showMain({50, 50, 150, 130});
    drain();
    clearEvents();
    backend_->setGeometry(surface, {300, 200, 500, 350}, {300, 200, 500, 350});
    // The new place must have reached the server before the events are judged; otherwise finding
    // no Configured event could just mean that nothing had happened yet.
    waitUntil([&] { return placeOnScreen(windowOf(surface)) == Rect{300, 200, 500, 350}; });
    drain();
    for (const Event& e : events_) EXPECT_NE(e.type, Event::Type::Configured);
}

}  // namespace
}  // namespace x11backendtest
