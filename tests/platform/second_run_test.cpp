// A process that runs the program twice, as the tests do, starts the second run from the
// state the first started from, whatever the first left behind.
#include <gtest/gtest.h>
#include <windows.h>

#include <tuple>
#include <vector>

#include "harness.h"
#include "menu.h"

namespace {

// What a run shows at its start: the handles it is given, and what a lone Alt release,
// which no Alt press of this run went before, does to its menu bar.
struct Start {
    HWND main = nullptr;
    HWND edit = nullptr;
    HWND submit = nullptr;
    int barHighlight = -2;
    HWND menuPopup = nullptr;

    auto tied() const { return std::tie(main, edit, submit, barHighlight, menuPopup); }
    bool operator==(const Start& other) const { return tied() == other.tied(); }
};

TEST(SecondRun, StartsFromTheSameStateAsTheFirst) {
    std::vector<Start> starts;
    for (int run = 0; run < 2; ++run) {
        harness::Session session;
        Start start;
        start.main = session.mainWindow();
        start.edit = session.findChild(start.main, "EDIT");
        start.submit = session.findChild(start.main, "BUTTON");
        session.keyUp(VK_MENU, platform::AltKey);
        session.idle();
        session.onGui(
            [&] { start.barHighlight = platform::findMenu(GetMenu(start.main))->highlighted; });
        start.menuPopup = session.findTopLevel("#32768");
        starts.push_back(start);
        // The run ends with Alt held and a timer running.
        session.onGui([&] { SetTimer(start.main, 7, 100, nullptr); });
        session.keyDown(VK_MENU, platform::AltKey);
        session.idle();
        session.requestClose(start.main);
        ASSERT_TRUE(session.waitFinished());
    }
    EXPECT_EQ(starts[0].barHighlight, -1);
    EXPECT_EQ(starts[0].menuPopup, nullptr);
    EXPECT_TRUE(starts[1] == starts[0])
        << "the second run's bar shows item " << starts[1].barHighlight;
}

}  // namespace
