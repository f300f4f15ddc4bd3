// The program itself on real Wayland compositors: started as a person starts it, driven
// with real input (swaymsg moving the seat's pointer, wtype typing), and its windows'
// pixels, as grim reads them from the output, compared with what the same steps draw on
// the headless display: typing, Submit, menus, boxes and the ways the program ends.
#include <algorithm>
#include <fstream>
#include <set>

#include "program_wayland.h"

namespace waylandprogram {
namespace {

TEST_F(ProgramOnSway, TypingAndSubmitShowTheHighestPrime) {
    click(edit_, 5, 5);
    keys("100");
    headless_.type("100");
    expectSameWindow(main_window_.place, main_, "typed");
    click(submit_, 40, 10);
    expectSameWindow(main_window_.place, main_, "submitted");

    // A tenth character does not go in, and a new entry wipes the old line.
    click(edit_, 5, 5);
    keys("-k End -k BackSpace -k BackSpace -k BackSpace 12.7abcdefgh");
    headless_.key(VK_END);
    headless_.key(VK_BACK);
    headless_.key(VK_BACK);
    headless_.key(VK_BACK);
    headless_.type("12.7abcdefgh");
    EXPECT_EQ(entryText(), "12.7abcde");
    click(submit_, 40, 10);
    expectSameWindow(main_window_.place, main_, "not-numeric");
}

// The program as it starts: the test begins as soon as its window is mapped.
class ProgramStartingOnSway : public ProgramOnSway {
  protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(launch()); }
};

// Keys typed the moment the window is there all reach the field, in the order typed.
TEST_F(ProgramStartingOnSway, KeysTypedAtOnceArriveInOrder) {
    keys("9876 -k BackSpace 5");
    headless_.type("9876");
    headless_.key(VK_BACK);
    headless_.type("5");
    expectSameWindow(main_window_.place, main_, "typed at start");
}

// A Wayland start maps the Wayland backend's libraries and none of X11's.
TEST_F(ProgramOnSway, MapsNoX11Library) {
    std::ifstream maps("/proc/" + std::to_string(program_->pid()) + "/maps");
    std::set<std::string> mapped;
    std::string line;
    while (std::getline(maps, line)) {
        const size_t slash = line.find('/');
        if (slash != std::string::npos) mapped.insert(line.substr(line.rfind('/') + 1));
    }
    auto any = [&](const std::string& part) {
        return std::any_of(mapped.begin(), mapped.end(),
                           [&](const std::string& name) { return name.rfind(part, 0) == 0; });
    };
    EXPECT_TRUE(any("loquarn-wayland.so"));
    EXPECT_TRUE(any("libwayland-client"));
    for (const char* x11 : {"loquarn-x11.so", "libX11", "libxcb", "libXext", "libXrandr",
                            "libXcursor", "libXrender", "libXfixes", "libXau", "libXdmcp"})
        EXPECT_FALSE(any(x11)) << x11 << " is mapped";
}

// A character that Windows-1252 lacks types nothing; one it has goes in as its byte.
TEST_F(ProgramOnSway, TypesOnlyWindows1252Characters) {
    click(edit_, 5, 5);
    keys("'1€2ł3'");
    headless_.type(
        "1\x80"
        "23");
    EXPECT_EQ(entryText(),
              "1\x80"
              "23");
    expectSameWindow(main_window_.place, main_, "typed");
}

// Dead keys go through the compose table, and a held key repeats until it comes up, as
// the X server's autorepeat does (the test compositor repeats after 150 ms).
struct Typing {
    const char* name;
    const char* wtypeArguments;
    const char* typed;
};

// Names the case in the test's output, which would show its bytes otherwise.
void PrintTo(const Typing& c, std::ostream* os) {
    *os << c.name;
}

class ProgramTyping : public ProgramOnSway, public ::testing::WithParamInterface<Typing> {};

TEST_P(ProgramTyping, EntersWhatTheKeysType) {
    click(edit_, 5, 5);
    keys(GetParam().wtypeArguments);
    headless_.type(GetParam().typed);
    EXPECT_EQ(entryText(), GetParam().typed);
    expectSameWindow(main_window_.place, main_, "typed");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ProgramTyping,
    ::testing::Values(Typing{"DeadAcuteThenE", "-k dead_acute e", "\xE9"},
                      Typing{"HeldKeyRepeats", "-P 7 -s 1500 -p 7", "777777777"}),
    [](const ::testing::TestParamInfo<Typing>& info) { return std::string(info.param.name); });

TEST_F(ProgramOnSway, GrowingKeepsTheResultLineAndShrinkingKeepsEverything) {
    click(edit_, 5, 5);
    keys("100");
    headless_.type("100");
    click(submit_, 40, 10);
    expectSameWindow(main_window_.place, main_, "submitted");

    // The user drags the border: the compositor asks for a new size.
    for (const int grow : {60, -40}) {
        const int width = main_window_.place.width() + grow;
        const int height = main_window_.place.height() + grow / 2;
        ASSERT_EQ(
            sway_.run("timeout 10 swaymsg -q '[con_id=" + std::to_string(main_window_.id) +
                      "] resize set " + std::to_string(width) + " " + std::to_string(height) + "'"),
            0);
        headless_.resizeContent(main_, width, height);
        // sway keeps a floating window's centre where it was.
        const auto deadline = Clock::now() + patience;
        wltest::Toplevel resized;
        while (Clock::now() < deadline) {
            resized = waitForToplevel(0);
            if (resized.place.width() == width && resized.place.height() == height) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_EQ(resized.place.width(), width);
        main_window_ = resized;
        expectSameWindow(main_window_.place, main_, grow > 0 ? "grown" : "shrunk");
    }
}

TEST_F(ProgramOnSway, ClickingOutsideTheProgramClosesTheMenu) {
    platform::SurfaceId popup = 0;
    platform::Rect place;
    ASSERT_NO_FATAL_FAILURE(openMenu(1, popup, place));
    // The output's corner holds no window: the compositor ends the menu's grab.
    pointerClick(5, 5);
    headless_.clickSurface(popup, -place.left - 1000, -place.top - 1000);
    pointerParked(popup);
    ASSERT_EQ(surfaceOfKind(platform::SurfaceKind::Popup), 0u);
    expectSameWindow(main_window_.place, main_, "closed");
    // The menu bar takes clicks again at once.
    click(edit_, 5, 5);
    keys("7");
    headless_.type("7");
    expectSameWindow(main_window_.place, main_, "typed");
}

// The output takes a new size while the program runs: the layer hears of it, so a menu
// opened afterwards is kept on the new screen and the box laid out for it, as on the
// headless display.
TEST_F(ProgramOnSway, ANewOutputSizeReachesTheLayout) {
    ASSERT_EQ(sway_.run("timeout 10 swaymsg -q 'output HEADLESS-1 resolution 640x480'"), 0);
    headless_.display().resizeScreen(640, 480);
    headless_.idle();
    main_window_ = waitForToplevel(0);
    chooseMenuItem(1, 0, 2);
    ASSERT_NO_FATAL_FAILURE(expectBoxShown("help"));
}

// Shift+Delete cuts the selected part of the entry for other programs.

TEST_F(ProgramOnSway, TheKeyboardOpensAMenuAndChoosesItsItem) {
    keys("-k F10 -k Right -k Down");
    headless_.key(VK_F10);
    headless_.key(VK_RIGHT);
    headless_.key(VK_DOWN);
    const platform::SurfaceId popup = surfaceOfKind(platform::SurfaceKind::Popup);
    ASSERT_NE(popup, 0u);
    expectSamePixels(placeOf(popup), headless_.surfacePixels(popup), "menu");
    keys("-k Return");
    headless_.key(VK_RETURN);
    ASSERT_NO_FATAL_FAILURE(expectBoxShown("help"));
    // Enter on the box's button dismisses it, as a click does.
    keys("-k Return");
    headless_.key(VK_RETURN);
    waitForToplevelCount(1);
    expectSameWindow(main_window_.place, main_, "dismissed");
}

class ProgramFileMenu : public ProgramOnSway, public ::testing::WithParamInterface<int> {};

// Close and Exit both end the program.
TEST_P(ProgramFileMenu, EndsWithZero) {
    chooseMenuItem(0, GetParam(), 2);
    expectExit(*program_, 0);
}

INSTANTIATE_TEST_SUITE_P(Items, ProgramFileMenu, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 0 ? "Close" : "Exit");
                         });

// The compositor's close request (the close button, or sway's kill binding).
TEST_F(ProgramOnSway, CloseRequestEndsWithZero) {
    ASSERT_EQ(
        sway_.run("timeout 10 swaymsg -q '[con_id=" + std::to_string(main_window_.id) + "] kill'"),
        0);
    expectExit(*program_, 0);
}

TEST_F(ProgramOnSway, EndsWithAMessageWhenTheCompositorGoes) {
    sway_.kill();
    expectExit(*program_, 1);
    const std::string message = program_->errorOutput();
    EXPECT_NE(message.find("lost the connection to the Wayland compositor"), std::string::npos)
        << message;
}

// An output at scale 2, as on a HiDPI desktop: the program draws at twice the size into
// buffers of the output's own pixels, so its text is as crisp as the output allows.
class ProgramOnSwayAtScale2 : public ProgramOnSway {
  protected:
    ProgramOnSwayAtScale2() : ProgramOnSway(2) {}
};

TEST_F(ProgramOnSwayAtScale2, TypingAndSubmitAnswerAtTwiceTheSize) {
    click(edit_, 5, 5);
    keys("100");
    headless_.type("100");
    click(submit_, 40, 10);
    expectSameWindow(main_window_.place, main_, "submitted");
    EXPECT_EQ(entryText(), "100");
}

TEST_F(ProgramOnSwayAtScale2, MenusAndBoxesOpenAtTwiceTheSize) {
    chooseMenuItem(1, 1, 2);
    platform::SurfaceId box = 0;
    wltest::Toplevel boxWindow;
    ASSERT_NO_FATAL_FAILURE(expectBoxShown("about", box, boxWindow));
    HWND boxHandle = nullptr;
    headless_.onGui([&] { boxHandle = platform::windowOfSurface(box)->handle; });
    const HWND ok = headless_.findChild(boxHandle, "BUTTON");
    ASSERT_NE(ok, nullptr);
    const platform::Rect button = headless_.clientArea(ok);
    clickSurface(boxWindow.place, box, button.left + button.right, button.top + button.bottom);
    waitForToplevelCount(1);
    expectSameWindow(main_window_.place, main_, "dismissed");
}

// Unset, the backend is Wayland when its compositor answers; else X11, whose failure then
// names the X display.
TEST(ProgramChoosingItsDisplay, TakesWaylandWhenItAnswers) {
    wltest::Compositor sway(wltest::Compositor::Kind::Sway);
    std::string error;
    ASSERT_TRUE(sway.start(error)) << error;
    x11test::ProgramProcess program(LOQUARN_PROGRAM, LOQUARN_RESOURCE_DIR, ":4093",
                                    x11test::ProgramProcess::Options{sway.clientSettings()});
    const auto deadline = Clock::now() + patience;
    while (wltest::toplevelsOf(sway, program.pid()).empty() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(wltest::toplevelsOf(sway, program.pid()).size(), 1u) << program.errorOutput();
}

TEST(ProgramChoosingItsDisplay, FallsBackToX11WhenWaylandDoesNotAnswer) {
    char directory[] = "/tmp/loquarn-no-wayland-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    x11test::ProgramProcess program(
        LOQUARN_PROGRAM, LOQUARN_RESOURCE_DIR, ":4093",
        x11test::ProgramProcess::Options{
            {std::string("XDG_RUNTIME_DIR=") + directory, "WAYLAND_DISPLAY=wayland-77"}});
    expectExit(program, 1);
    const std::string message = program.errorOutput();
    EXPECT_NE(message.find("cannot open display \":4093\""), std::string::npos) << message;
    rmdir(directory);
}

TEST(ProgramWithoutWayland, SaysWhichCompositorItCouldNotReach) {
    char directory[] = "/tmp/loquarn-no-wayland-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    x11test::ProgramProcess program(LOQUARN_PROGRAM, LOQUARN_RESOURCE_DIR, "",
                                    x11test::ProgramProcess::Options{
                                        {std::string("XDG_RUNTIME_DIR=") + directory,
                                         "WAYLAND_DISPLAY=wayland-77", "LOQUARN_BACKEND=wayland"}});
    expectExit(program, 1);
    const std::string message = program.errorOutput();
    EXPECT_NE(message.find("wayland-77"), std::string::npos) << message;
    rmdir(directory);
}

}  // namespace
}  // namespace waylandprogram
