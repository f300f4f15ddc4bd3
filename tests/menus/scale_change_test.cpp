// The display's device scale changing while the program runs, as when the user changes the
// screen's scaling or drags the window to a denser screen: every window is drawn again at
// the new scale, as a fresh start at that scale draws it, and the program keeps its
// 96-dpi coordinates.
#include <gtest/gtest.h>

#include <string>

#include "font.h"
#include "harness.h"
#include "menu_driver.h"
#include "scale.h"

namespace {

using platform::Pixel;
using platform::Rect;

constexpr Pixel backgroundPixel = 0xBDFCFB;
constexpr int resultY = 95;

struct Change {
    platform::DeviceScale from;
    platform::DeviceScale to;
};

// What may be open over the main window when the scale changes.
enum class Open { Nothing, FileMenu, AboutBox };

void openOver(harness::Session& session, Open open) {
    if (open == Open::FileMenu) {
        menus::clickBarItem(session, session.mainWindow(), 0);
        ASSERT_NE(menus::openPopup(session), nullptr);
    } else if (open == Open::AboutBox) {
        menus::choose(session, session.mainWindow(), 1, 1);
        ASSERT_NE(session.findTopLevel(menus::boxClass), nullptr);
    }
}

class ScaleChange : public ::testing::TestWithParam<Change> {
  protected:
    // What the display shows of the main window and of the menu or box over it, and the
    // main window's place as the program sees it.
    struct Shown {
        platform::Pixmap main;
        platform::Pixmap over;
        RECT frame{};
        RECT client{};
    };
    static Shown look(harness::Session& session) {
        Shown shown;
        HWND main = session.mainWindow();
        shown.main = session.surfacePixels(session.surfaceOf(main));
        HWND over = menus::openPopup(session);
        if (over == nullptr) over = session.findTopLevel(menus::boxClass);
        if (over != nullptr) shown.over = session.surfacePixels(session.surfaceOf(over));
        GetWindowRect(main, &shown.frame);
        GetClientRect(main, &shown.client);
        return shown;
    }
};

TEST_P(ScaleChange, RedrawsEveryWindowAsAFreshStartAtTheNewScale) {
    const Change change = GetParam();
    for (Open open : {Open::Nothing, Open::FileMenu, Open::AboutBox}) {
        SCOPED_TRACE(open == Open::Nothing    ? "the window alone"
                     : open == Open::FileMenu ? "with the File menu open"
                                              : "with the About box open");
        Shown fresh;
        {
            harness::Session session{harness::runProgram, "", harness::scaledDisplay(change.to)};
            ASSERT_NO_FATAL_FAILURE(openOver(session, open));
            fresh = look(session);
        }
        harness::Session session{harness::runProgram, "", harness::scaledDisplay(change.from)};
        ASSERT_NO_FATAL_FAILURE(openOver(session, open));
        session.display().changeScale(change.to);
        session.idle();
        ASSERT_EQ(session.scale(), change.to);
        Shown live = look(session);

        EXPECT_EQ(live.main.width, fresh.main.width);
        EXPECT_EQ(live.main.height, fresh.main.height);
        EXPECT_TRUE(live.main.pixels == fresh.main.pixels);
        EXPECT_EQ(live.over.width, fresh.over.width);
        EXPECT_EQ(live.over.height, fresh.over.height);
        EXPECT_TRUE(live.over.pixels == fresh.over.pixels);
        // The program's numbers are the 96-dpi ones before and after.
        EXPECT_EQ(live.frame.left, fresh.frame.left);
        EXPECT_EQ(live.frame.right, fresh.frame.right);
        EXPECT_EQ(live.client.right, fresh.client.right);
        EXPECT_EQ(live.client.bottom, fresh.client.bottom);
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaleChange,
                         ::testing::Values(Change{1, 2}, Change{2, 1}, Change{1, 3}, Change{3, 2},
                                           // The desktop's scaling set to 150, 125, then 200 %.
                                           Change{1, harness::scaleOf(150)},
                                           Change{harness::scaleOf(150), harness::scaleOf(125)},
                                           Change{harness::scaleOf(125), 2}),
                         [](const ::testing::TestParamInfo<Change>& info) {
                             return "From" + platform::scaleName(info.param.from) + "To" +
                                    platform::scaleName(info.param.to);
                         });

// The result line is drawn outside WM_PAINT, so nothing would draw it again: it stays,
// stretched, where a repaint would have wiped it.
TEST(ScaleChangeKeeps, TheResultLineAndTheProgramWorksOnAtTheNewScale) {
    const int height = platform::Font::defaultFont().metrics().height;
    const Rect band{80, resultY, 334, resultY + height};
    // A fresh start at scale 2 given 1000 and Submit.
    platform::Pixmap fresh;
    {
        harness::Session session{harness::runProgram, "", harness::scaledDisplay(2)};
        session.type("1000");
        session.click(session.mainWindow(), 160, 140);
        fresh = session.clientPixels(session.mainWindow());
    }

    harness::Session session{harness::runProgram, "", harness::scaledDisplay(1)};
    HWND main = session.mainWindow();
    session.type("100");
    session.click(main, 160, 140);
    platform::Pixmap before = session.clientPixels(main);
    ASSERT_FALSE(harness::allPixels(before, band, backgroundPixel));

    session.display().changeScale(2);
    session.idle();
    platform::Pixmap after = session.clientPixels(main);
    ASSERT_EQ(after.width, before.width * 2);
    for (int y = band.top; y < band.bottom; ++y)
        for (int x = band.left; x < band.right; ++x)
            ASSERT_EQ(after.at(2 * x + 1, 2 * y + 1), before.at(x, y)) << x << "," << y;

    // Clicks land where the program expects them at the new scale's device pixels: one
    // on the field, a 0 typed at its end, then Submit draws the line again, crisp.
    session.click(main, 100, 75);
    session.key(VK_END);
    session.type("0");
    session.click(main, 160, 140);
    platform::Pixmap now = session.clientPixels(main);
    ASSERT_EQ(now.width, fresh.width);
    EXPECT_TRUE(now.pixels == fresh.pixels);
}

// A window as wide as the largest pixels allow at scale 1 would need four times as many at
// scale 4: it shrinks to the widest that scale allows, and the program hears of it.
TEST(ScaleChangeKeeps, EveryWindowWithinTheLargestPixels) {
    harness::Session session{harness::runProgram, "", harness::scaledDisplay(1)};
    HWND main = session.mainWindow();
    session.onGui([&] { MoveWindow(main, 0, 0, 16000, 300, TRUE); });
    session.display().changeScale(4);
    session.idle();
    const platform::Pixmap pixels = session.surfacePixels(session.surfaceOf(main));
    EXPECT_LE(pixels.width, 16384);
    RECT client;
    GetClientRect(main, &client);
    EXPECT_EQ(client.right * 4, pixels.width);
}

}  // namespace
