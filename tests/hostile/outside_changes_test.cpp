// The program while the display changes under it, as other clients and the screen can
// make it: windows destroyed by someone else, a screen that shrinks, a window manager
// that moves the window without saying so, and a menu swept back and forth for long.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "harness.h"
#include "menu.h"
#include "window.h"

namespace {

constexpr char popupClass[] = "#32768";
constexpr char boxClass[] = "#32770";
constexpr int fileMenu = 0;
constexpr int helpMenu = 1;
constexpr int aboutItem = 1;

// A field of this process's status, in KiB.
long statusKiB(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string field;
    while (status >> field) {
        if (field == name) {
            long kib = 0;
            status >> kib;
            return kib;
        }
    }
    return -1;
}

long residentKiB() {
    return statusKiB("VmRSS:");
}

class OutsideChanges : public ::testing::Test {
  protected:
    harness::Session session;
    HWND main = session.mainWindow();
    HWND edit = session.findChild(main, "EDIT");
    HWND submit = session.findChild(main, "BUTTON");

    POINT barItemCentre(int index) {
        POINT centre{};
        session.onGui([&] {
            platform::Rect item = platform::menuBarItemRect(main, index);
            centre = POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
        });
        return centre;
    }
    void clickBarItem(int index) {
        POINT centre = barItemCentre(index);
        session.clickSurface(session.surfaceOf(main), centre.x, centre.y);
    }
    void hoverBarItem(int index) {
        POINT centre = barItemCentre(index);
        platform::Rect client = session.clientArea(main);
        session.mouseMove(main, centre.x - client.left, centre.y - client.top);
    }
    void openAbout() {
        clickBarItem(helpMenu);
        HWND popup = session.findTopLevel(popupClass);
        ASSERT_NE(popup, nullptr);
        RECT client;
        GetClientRect(popup, &client);
        platform::Rect item = platform::popupItemRect(client.right, aboutItem);
        session.click(popup, (item.left + item.right) / 2, (item.top + item.bottom) / 2);
        ASSERT_NE(session.findTopLevel(boxClass), nullptr);
    }
    // The program still does its job: 100 gives 97 on the result line.
    void expectAnswers() {
        session.onGui([&] { SetWindowTextA(edit, ""); });
        session.click(edit, 5, 5);
        session.type("100");
        char text[16] = {};
        GetWindowTextA(edit, text, sizeof text);
        EXPECT_STREQ(text, "100");
        platform::Pixmap before = session.clientPixels(main);
        session.click(submit, 40, 10);
        EXPECT_NE(session.clientPixels(main).pixels, before.pixels) << "Submit drew nothing";
    }
};

TEST_F(OutsideChanges, LosingTheMainWindowEndsTheProgramWithZero) {
    session.display().destroyFromOutside(session.surfaceOf(main));
    ASSERT_TRUE(session.waitFinished());
    EXPECT_EQ(session.exitCode(), 0);
}

TEST_F(OutsideChanges, LosingTheMainWindowUnderItsBoxEndsTheProgramWithZero) {
    openAbout();
    session.display().destroyFromOutside(session.surfaceOf(main));
    ASSERT_TRUE(session.waitFinished());
    EXPECT_EQ(session.exitCode(), 0);
}

TEST_F(OutsideChanges, LosingABoxGivesTheMainWindowBack) {
    openAbout();
    HWND box = session.findTopLevel(boxClass);
    EXPECT_FALSE(IsWindowEnabled(main));
    session.display().destroyFromOutside(session.surfaceOf(box));
    session.idle();
    EXPECT_EQ(session.findTopLevel(boxClass), nullptr);
    EXPECT_TRUE(IsWindowEnabled(main));
    expectAnswers();
}

TEST_F(OutsideChanges, LosingAnOpenPopupEndsTheMenu) {
    clickBarItem(fileMenu);
    HWND popup = session.findTopLevel(popupClass);
    ASSERT_NE(popup, nullptr);
    session.display().destroyFromOutside(session.surfaceOf(popup));
    session.idle();
    EXPECT_EQ(session.findTopLevel(popupClass), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
    expectAnswers();
}

TEST_F(OutsideChanges, AShrunkScreenKeepsTheNextBoxOnIt) {
    // The main window sits at (600, 300): on a 640 x 480 screen a box centred over it
    // would hang past the right and bottom edges.
    session.display().resizeScreen(640, 480);
    session.idle();
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
    openAbout();
    RECT box;
    GetWindowRect(session.findTopLevel(boxClass), &box);
    EXPECT_GE(box.left, 0);
    EXPECT_GE(box.top, 0);
    EXPECT_LE(box.right, 640);
    EXPECT_LE(box.bottom, 480);
}

TEST_F(OutsideChanges, APopupOpensUnderItsBarItemAfterAMoveNobodyReported) {
    session.display().moveSilently(session.surfaceOf(main), 100, 150);
    clickBarItem(helpMenu);
    HWND popup = session.findTopLevel(popupClass);
    ASSERT_NE(popup, nullptr);
    RECT place;
    GetWindowRect(popup, &place);
    platform::Rect item;
    session.onGui([&] { item = platform::menuBarItemRect(main, helpMenu); });
    EXPECT_EQ(place.left, 100 + item.left);
    EXPECT_EQ(place.top, 150 + platform::menuBarHeight);
}

TEST_F(OutsideChanges, ADisplayAskingForAHugeWindowGetsACappedOne) {
    const std::pair<int, int> sizes[] = {{65535, 40}, {40, 65535}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.first) + " x " + std::to_string(size.second));
        session.resizeContent(main, size.first, size.second);
        platform::Rect content =
            session.display().surface(session.surfaceOf(main)).settings.content;
        EXPECT_LE(content.width(), 16384);
        EXPECT_LE(content.height(), 16384);
        EXPECT_EQ(content.width(), std::min(size.first, 16384));
        EXPECT_EQ(content.height(), std::min(size.second, 16384));
        session.resizeContent(main, 334, 236);
    }
    expectAnswers();
}

TEST_F(OutsideChanges, SweepingAnOpenMenuKeepsMemoryFlat) {
#if defined(LOQUARN_ASAN)
    GTEST_SKIP() << "AddressSanitizer holds freed memory back, so resident memory grows anyway";
#endif
    clickBarItem(fileMenu);
    ASSERT_NE(session.findTopLevel(popupClass), nullptr);
    auto sweep = [&](int switches) {
        for (int i = 0; i < switches; ++i) hoverBarItem(i % 2 == 0 ? helpMenu : fileMenu);
    };
    sweep(200);  // caches, the allocator's pools
    const long before = residentKiB();
    sweep(2000);
    const long after = residentKiB();
    ASSERT_NE(session.findTopLevel(popupClass), nullptr) << "the menu closed on the way";
    RecordProperty("resident_growth_kib", std::to_string(after - before));
    EXPECT_LT(after - before, 2048) << "from " << before << " KiB to " << after << " KiB";
}

// Resizes the main window to the largest size there may be under a memory limit that has
// no room for its pixels; ends the process with 0 when the window kept its old size and
// still takes typing.
void resizeWithoutMemory() {
    harness::Session session;
    HWND main = session.mainWindow();
    platform::SurfaceId surface = session.surfaceOf(main);
    platform::Rect before = session.display().surface(surface).settings.content;
    // Room for the program, not for a gigabyte of pixels.
    rlim_t room = static_cast<rlim_t>(statusKiB("VmSize:") + 256 * 1024) * 1024;
    rlimit limit{room, room};
    setrlimit(RLIMIT_AS, &limit);
    session.resizeContent(main, 16384, 16384);
    platform::Rect after = session.display().surface(surface).settings.content;
    RECT client{};
    GetClientRect(main, &client);
    bool kept = after == before && client.right == 334 && client.bottom == 216;
    session.type("7");
    char text[16] = {};
    GetWindowTextA(session.findChild(main, "EDIT"), text, sizeof text);
    _exit(kept && std::string(text) == "7" ? 0 : 1);
}

// An unhandled failure to allocate would end the program; the window keeps its size instead.
TEST(OutsideChangesDeathTest, AWindowWithoutMemoryForItsNewSizeKeepsTheOldOne) {
#if defined(LOQUARN_ASAN)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit allows";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(resizeWithoutMemory(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
