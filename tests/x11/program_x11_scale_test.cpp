// The program on an X desktop at 125, 150 and 175 %: Xft.dpi 120, 144 and 168 give the exact
// fractional scales, and every picture is the headless display's at the same scale.
#include "program_x11.h"

namespace {

using x11program::ProgramOnX11;

// The window at a desktop's fractional scale, driven by clicks at that scale's pixels.
class ProgramOnX11AtFractionalDpi : public ProgramOnX11,
                                    public ::testing::WithParamInterface<int> {
  protected:
    ProgramOnX11AtFractionalDpi() : ProgramOnX11(harness::scaleOf(GetParam())) {}
    static void SetUpTestSuite() { startServer("2560x2048x24"); }
};

TEST_P(ProgramOnX11AtFractionalDpi, IsItsSizeTimesTheScaleAndDrawsAsTheHeadlessDisplay) {
    const platform::Rect shown = x11test::placeOnScreen(observer_, window_);
    EXPECT_EQ(shown.width(), device(334));
    EXPECT_EQ(shown.height(), device(236));
    // No window manager runs here: the drawn area sits at the program's place, scaled.
    EXPECT_EQ(shown.left, device(600 + 8));
    EXPECT_EQ(shown.top, device(300 + 31));

    ASSERT_NO_FATAL_FAILURE(submitNumber("100"));
    EXPECT_EQ(entryText(), "100");

    // The Help menu and its About box, opened by clicks at this scale's pixels.
    platform::SurfaceId box = 0;
    Window boxWindow = 0;
    ASSERT_NO_FATAL_FAILURE(openBox(1, box, boxWindow));
    expectSamePixels(boxWindow, headless_.surfacePixels(box), "about box");
}

INSTANTIATE_TEST_SUITE_P(Desktops, ProgramOnX11AtFractionalDpi, ::testing::Values(125, 150, 175),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Percent" + std::to_string(info.param);
                         });

// The desktop's scaling set to 150 %, then 125 %, then 200 % while the program runs.
class ProgramOnX11WhoseScalingChanges : public ProgramOnX11 {
  protected:
    static void SetUpTestSuite() { startServer("2560x2048x24"); }
};

TEST_F(ProgramOnX11WhoseScalingChanges, FollowsEachFractionAsTheHeadlessDisplayDrawsIt) {
    ASSERT_NO_FATAL_FAILURE(submitNumber("100"));
    for (int percent : {150, 125, 200}) {
        SCOPED_TRACE(percent);
        // The pointer goes away from the window, which changes size under it.
        ASSERT_EQ(x11program::run("xdotool mousemove --sync 2500 2000"), 0);
        headless_.pointerLeaves(main_);
        scale_ = harness::scaleOf(percent);
        x11test::setResources(observer_, dpiResource(scale_).c_str());
        headless_.display().changeScale(scale_);
        headless_.idle();
        const auto deadline = x11program::Clock::now() + x11program::patience;
        while (x11test::placeOnScreen(observer_, window_).width() != device(334) &&
               x11program::Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const platform::Rect shown = x11test::placeOnScreen(observer_, window_);
        EXPECT_EQ(shown.width(), device(334));
        EXPECT_EQ(shown.height(), device(236));
        expectSameWindow(window_, main_, "after the change");
        // Clicks land where the program draws at the new scale.
        ASSERT_NO_FATAL_FAILURE(appendAndSubmit('1', "answered"));
    }
    EXPECT_EQ(entryText(), "100111");
}

// The desktop turns to 300 % while the program may map little more than it has: the
// change cannot be made, and the window stays whole at its old scale, drawn, answering and
// opening its menus and boxes there, and says so once.
class ProgramOnX11WithoutMemoryForANewScale : public ProgramOnX11 {
  protected:
    static void SetUpTestSuite() { startServer("2560x2048x24"); }
    // One malloc arena: another thread's arena, reserved but unused, would otherwise be
    // memory the limit below leaves.
    std::vector<std::string> programSettings() const override {
        std::vector<std::string> settings = ProgramOnX11::programSettings();
        settings.push_back("MALLOC_ARENA_MAX=1");
        return settings;
    }
};

TEST_F(ProgramOnX11WithoutMemoryForANewScale, StaysWholeAtItsOldScaleAndSaysSoOnce) {
#if defined(LOQUARN_ASAN)
    GTEST_SKIP() << "the sanitizers' shadow memory takes more than any limit here leaves";
#endif
    ASSERT_NO_FATAL_FAILURE(submitNumber("100"));
    ASSERT_NO_FATAL_FAILURE(waitUntilProgramIdle());
    // A mebibyte more than it maps now: less than its pixels at three times the size
    // (1002 x 708 x 4 bytes), enough for a menu and a box at the old.
    ASSERT_TRUE(program_->limitAddressSpace(1024));
    const std::string said = "not enough memory to draw at the display's new scale of 300%";
    // What the program writes to its standard error is read as it comes.
    std::string errors;
    for (const char* dpi : {"Xft.dpi:\t288\n", "Xft.dpi:\t289\n"}) {
        x11test::setResources(observer_, dpi);
        ASSERT_NO_FATAL_FAILURE(waitUntilProgramIdle());
        const auto deadline = x11program::Clock::now() + x11program::patience;
        while ((errors += program_->errorOutput()).find(said) == std::string::npos &&
               x11program::Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_NO_FATAL_FAILURE(waitUntilProgramIdle());
    errors += program_->errorOutput();
    ASSERT_NE(errors.find(said), std::string::npos) << errors;
    EXPECT_EQ(errors.find(said), errors.rfind(said)) << "said more than once: " << errors;

    const platform::Rect shown = x11test::placeOnScreen(observer_, window_);
    EXPECT_EQ(shown.width(), 334);
    EXPECT_EQ(shown.height(), 236);
    expectSameWindow(window_, main_, "after the refused change");
    // Clicks land where things are drawn, at the old scale.
    ASSERT_NO_FATAL_FAILURE(appendAndSubmit('1', "answered"));
    EXPECT_EQ(entryText(), "1001");
    platform::SurfaceId box = 0;
    Window boxWindow = 0;
    ASSERT_NO_FATAL_FAILURE(openBox(1, box, boxWindow));
    expectSamePixels(boxWindow, headless_.surfacePixels(box), "about box");
}

}  // namespace
