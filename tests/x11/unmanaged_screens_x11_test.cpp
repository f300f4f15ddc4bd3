// The program's own process on X servers that no window manager runs on, of the kinds
// people have: deep colour, small screens and screens that shrink, and a pointer another
// client holds while a menu opens. Its window must look right, stay where it can be used,
// and its menus must never stay over other programs.
#include <gtest/gtest.h>

#include "harness.h"
#include "menu.h"
#include "program_process.h"
#include "window.h"
#include "x11_observer.h"
#include "xvfb.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A bound against hanging only.
constexpr auto patience = std::chrono::seconds(15);

int run(const std::string& command) {
    return std::system(command.c_str());
}

std::string id(Window window) {
    return std::to_string(window);
}

// One private server, bare, with the program on it.
class UnmanagedServer {
  public:
    // The server with a screen of `screen` ("WIDTHxHEIGHTxDEPTH"), the program on it at
    // `dpi` (Xft.dpi; none when 96).
    bool start(const std::string& screen, int dpi = 96) {
        if (!server_.start(error_, screen)) return false;
        return connectAndLaunch(dpi);
    }
    // The same on a server whose 1280 x 1024 screen RandR can resize (Xephyr on a host
    // Xvfb).
    bool startResizable() {
        if (!host_.start(error_) || !server_.startResizable(host_.display(), error_)) return false;
        return connectAndLaunch(96);
    }
    ~UnmanagedServer() {
        program_.reset();
        if (observer_) x11test::closeObserver(observer_);
    }

    const std::string& error() const { return error_; }
    Display* observer() const { return observer_; }
    x11test::ProgramProcess& program() { return *program_; }
    Window window() const { return window_; }
    std::string on() const { return "DISPLAY=" + server_.display() + " timeout 30 "; }

    Window waitForWindow(const std::function<bool(Window)>& accept) {
        return x11test::waitForWindowOf(observer_, program_->pid(), accept, patience);
    }

    bool isMenu(Window window) {
        return x11test::hasWindowType(observer_, window, "_NET_WM_WINDOW_TYPE_POPUP_MENU");
    }
    Window waitForMenu() {
        return waitForWindow([&](Window w) { return isMenu(w); });
    }
    // Waits until no menu of the program is on the screen; false when one still is.
    bool waitForNoMenu() {
        const auto deadline = Clock::now() + patience;
        auto menuShown = [&] {
            for (Window window : x11test::windowsOf(observer_, program_->pid()))
                if (isMenu(window)) return true;
            return false;
        };
        while (menuShown() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return !menuShown();
    }

    // Waits until the program's window has been placed at `wanted` (or the time is up)
    // and gives where it is.
    platform::Rect awaitPlace(const platform::Rect& wanted) {
        const auto deadline = Clock::now() + patience;
        platform::Rect place = x11test::placeOnScreen(observer_, window_);
        while (!(place == wanted) && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            place = x11test::placeOnScreen(observer_, window_);
        }
        return place;
    }

  private:
    bool connectAndLaunch(int dpi) {
        observer_ = x11test::openObserver(server_.display());
        if (!observer_) {
            error_ = "no connection to " + server_.display();
            return false;
        }
        const std::string resources = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
        x11test::setResources(observer_, dpi == 96 ? nullptr : resources.c_str());
        program_ = std::make_unique<x11test::ProgramProcess>(
            LOQUARN_PROGRAM, LOQUARN_RESOURCE_DIR, server_.display(),
            x11test::ProgramProcess::Options{{"LOQUARN_CARET_BLINK_TIME=off"}});
        window_ = waitForWindow(nullptr);
        if (window_ == 0) error_ = "no window came; " + program_->errorOutput();
        return window_ != 0;
    }

    x11test::Xvfb host_;
    x11test::Xvfb server_;
    std::string error_;
    Display* observer_ = nullptr;
    std::unique_ptr<x11test::ProgramProcess> program_;
    Window window_ = 0;
};

// A 10-bit pixel as the 8-bit colour it reads as: each channel to the nearest of 256
// levels. A channel widened by a shift reads darker (0xFF as 0xFE, 0xBD as 0xBC).
platform::Pixel eightBitReading(unsigned long pixel) {
    auto narrow = [](unsigned long channel) {
        return static_cast<platform::Pixel>((channel * 255 + 511) / 1023);
    };
    return narrow(pixel >> 20 & 0x3FF) << 16 | narrow(pixel >> 10 & 0x3FF) << 8 |
           narrow(pixel & 0x3FF);
}

// At depth 30 every pixel of the window reads as the headless one: the background as
// #BDFCFB, white as white.
TEST(ProgramOnADeepColourScreen, ShowsEachColourAsItsNearestTenBitLevel) {
    UnmanagedServer server;
    ASSERT_TRUE(server.start("1280x1024x30")) << server.error();
    harness::Session headless;
    const platform::Pixmap expected =
        headless.surfacePixels(headless.surfaceOf(headless.mainWindow()));
    Display* observer = server.observer();
    auto firstDifference = [&]() -> std::string {
        XImage* image =
            XGetImage(observer, server.window(), 0, 0, static_cast<unsigned>(expected.width),
                      static_cast<unsigned>(expected.height), AllPlanes, ZPixmap);
        if (!image) return "the window could not be read";
        std::string difference;
        for (int y = 0; y < expected.height && difference.empty(); ++y)
            for (int x = 0; x < expected.width && difference.empty(); ++x) {
                const unsigned long shown = XGetPixel(image, x, y) & 0x3FFFFFFF;
                if (eightBitReading(shown) != expected.at(x, y)) {
                    char text[160];
                    std::snprintf(text, sizeof text,
                                  "pixel (%d, %d) is %08lx, read #%06X, not #%06X", x, y, shown,
                                  static_cast<unsigned>(eightBitReading(shown)),
                                  static_cast<unsigned>(expected.at(x, y)));
                    difference = text;
                }
            }
        XDestroyImage(image);
        return difference;
    };
    const auto deadline = Clock::now() + patience;
    std::string difference = firstDifference();
    while (!difference.empty() && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        difference = firstDifference();
    }
    EXPECT_EQ(difference, "");
}

// Another program holds the pointer (a drag, a screenshot tool's selection) while F10 Down
// opens the File menu from the keyboard. The menu waits a little for the pointer; once it
// has it, a click on the other program closes the menu. Should the other program keep the
// pointer, the menu closes by itself rather than stay over other programs without it, and
// the next menu works as ever.
std::string describe(const platform::Rect& place) {
    return "(" + std::to_string(place.left) + ", " + std::to_string(place.top) + ")-(" +
           std::to_string(place.right) + ", " + std::to_string(place.bottom) + ")";
}

// Where the window is, and that the program knows it: its Help menu opens right under its
// bar item there.
void expectWindowAt(UnmanagedServer& server, const platform::Rect& expected,
                    platform::DeviceScale scale) {
    const platform::Rect place = server.awaitPlace(expected);
    EXPECT_EQ(place, expected) << "the window is at (" << place.left << ", " << place.top << ")-("
                               << place.right << ", " << place.bottom << ")";
    harness::Session headless;
    platform::Rect help;
    headless.onGui([&] { help = platform::menuBarItemRect(headless.mainWindow(), 1); });
    ASSERT_EQ(run(server.on() + "xdotool mousemove --sync --window " + id(server.window()) + " " +
                  std::to_string(scale.edge((help.left + help.right) / 2)) + " " +
                  std::to_string(scale.edge((help.top + help.bottom) / 2)) + " click 1"),
              0);
    const Window menu = server.waitForMenu();
    ASSERT_NE(menu, 0u) << server.program().errorOutput();
    const platform::Rect menuPlace = x11test::placeOnScreen(server.observer(), menu);
    // The menu's corner by the rule from its 96-dpi place, under the bar item.
    EXPECT_EQ(menuPlace.left, scale.edge(scale.pixelAt(place.left) + help.left));
    EXPECT_EQ(menuPlace.top, scale.edge(scale.pixelAt(place.top) + platform::menuBarHeight));
    ASSERT_EQ(run(server.on() + "xdotool key Escape"), 0);
    EXPECT_TRUE(server.waitForNoMenu());
}

struct UnmanagedScreen {
    const char* name;
    const char* screen;
    int dpi;
    int percent;           // the scale that dpi gives
    platform::Rect place;  // where the window's drawn area must be
};

void PrintTo(const UnmanagedScreen& screen, std::ostream* out) {
    *out << screen.name;
}

class ProgramOnAnUnmanagedScreen : public ::testing::TestWithParam<UnmanagedScreen> {};

// Without a window manager no one keeps the window on the screen but the program: it goes
// where MoveWindow(600, 300) puts it (its drawn area at 608, 331 at 96 dpi, twice that at
// 192) as far as the screen allows, and no further. A window larger than the screen keeps
// its top-left corner and menu bar on it.
TEST_P(ProgramOnAnUnmanagedScreen, KeepsTheWindowOnIt) {
    const UnmanagedScreen& screen = GetParam();
    UnmanagedServer server;
    ASSERT_TRUE(server.start(screen.screen, screen.dpi)) << server.error();
    expectWindowAt(server, screen.place, harness::scaleOf(screen.percent));
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ProgramOnAnUnmanagedScreen,
    ::testing::Values(
        UnmanagedScreen{"RoomyAt96Dpi", "1280x1024x24", 96, 100, {608, 331, 942, 567}},
        // 1280 x 720 in 96-dpi units: the window fits where it asked to be.
        UnmanagedScreen{"FullHdAt144Dpi", "1920x1080x24", 144, 150, {912, 497, 1413, 851}},
        UnmanagedScreen{"FullHdAt192Dpi", "1920x1080x24", 192, 200, {1216, 608, 1884, 1080}},
        UnmanagedScreen{"VgaAt96Dpi", "640x480x24", 96, 100, {306, 244, 640, 480}},
        UnmanagedScreen{"VgaAt192Dpi", "640x480x24", 192, 200, {0, 8, 668, 480}}),
    [](const ::testing::TestParamInfo<UnmanagedScreen>& info) {
        return std::string(info.param.name);
    });

// The screen shrinks under the window (RandR): the window comes back on it.
TEST(ProgramOnAShrinkingUnmanagedScreen, KeepsTheWindowOnIt) {
    UnmanagedServer server;
    ASSERT_TRUE(server.startResizable()) << server.error();
    ASSERT_EQ(describe(server.awaitPlace({608, 331, 942, 567})), "(608, 331)-(942, 567)");
    for (const auto& [size, place] :
         {std::pair<const char*, platform::Rect>{"800x600", {466, 331, 800, 567}},
          std::pair<const char*, platform::Rect>{"640x480", {306, 244, 640, 480}}}) {
        SCOPED_TRACE(size);
        ASSERT_EQ(run(server.on() + "xrandr -s " + size), 0);
        expectWindowAt(server, place, 1);
    }
}

class ProgramWhoseMenuCannotHaveThePointer : public ::testing::TestWithParam<bool> {};

TEST_P(ProgramWhoseMenuCannotHaveThePointer, WaitsForItOrCloses) {
    const bool releasedSoon = GetParam();
    UnmanagedServer server;
    ASSERT_TRUE(server.start("1280x1024x24")) << server.error();
    Display* observer = server.observer();
    const Window other =
        XCreateSimpleWindow(observer, DefaultRootWindow(observer), 1000, 800, 100, 100, 0, 0, 0);
    XSelectInput(observer, other, LeaveWindowMask);
    XMapWindow(observer, other);
    XSync(observer, False);
    ASSERT_EQ(run(server.on() + "xdotool mousemove --sync 1050 850"), 0);
    ASSERT_EQ(XGrabPointer(observer, other, False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                           None, None, CurrentTime),
              GrabSuccess);
    XSync(observer, False);
    ASSERT_EQ(run(server.on() + "xdotool windowfocus --sync " + id(server.window())), 0);

    // The pointer leaves the other program's window for a grab only when the program
    // takes it: then a click there is the program's, and closes the menu.
    auto waitForTheProgramsGrab = [&] {
        const auto deadline = Clock::now() + patience;
        XEvent event;
        while (Clock::now() < deadline) {
            while (XCheckTypedWindowEvent(observer, other, LeaveNotify, &event))
                if (event.xcrossing.mode == NotifyGrab) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };
    auto openCloseByClickingTheOtherProgram = [&] {
        ASSERT_EQ(run(server.on() + "xdotool key F10 Down"), 0);
        ASSERT_NE(server.waitForMenu(), 0u);
        ASSERT_TRUE(waitForTheProgramsGrab()) << "the menu never took the pointer";
        ASSERT_EQ(run(server.on() + "xdotool click 1"), 0);
        EXPECT_TRUE(server.waitForNoMenu()) << "the menu stayed over the other program";
    };

    if (releasedSoon) {
        // Let go the moment the server maps the menu, well within the while it waits.
        XSelectInput(observer, DefaultRootWindow(observer), SubstructureNotifyMask);
        XSync(observer, False);
        ASSERT_EQ(run(server.on() + "xdotool key F10 Down"), 0);
        const auto deadline = Clock::now() + patience;
        XEvent event;
        bool mapped = false;
        while (!mapped && Clock::now() < deadline) {
            pollfd readable{ConnectionNumber(observer), POLLIN, 0};
            if (XPending(observer) == 0) poll(&readable, 1, 50);
            while (!mapped && XCheckTypedEvent(observer, MapNotify, &event))
                mapped = event.xmap.override_redirect;
        }
        ASSERT_TRUE(mapped) << "no menu came; " << server.program().errorOutput();
        XUngrabPointer(observer, CurrentTime);
        XSync(observer, False);
        ASSERT_TRUE(waitForTheProgramsGrab()) << "the menu never took the pointer";
        ASSERT_EQ(run(server.on() + "xdotool click 1"), 0);
        EXPECT_TRUE(server.waitForNoMenu()) << "the menu stayed over the other program";
    } else {
        ASSERT_EQ(run(server.on() + "xdotool key F10 Down"), 0);
        ASSERT_NE(server.waitForMenu(), 0u) << server.program().errorOutput();
        EXPECT_TRUE(server.waitForNoMenu()) << "the menu stayed without the pointer";
        XUngrabPointer(observer, CurrentTime);
        XSync(observer, False);
        openCloseByClickingTheOtherProgram();
    }
    int status = 0;
    EXPECT_FALSE(server.program().waitExit(status, std::chrono::milliseconds(0)))
        << server.program().errorOutput();
}

INSTANTIATE_TEST_SUITE_P(OtherProgram, ProgramWhoseMenuCannotHaveThePointer,
                         ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "ReleasesItOnceTheMenuShows"
                                                           : "HoldsItForGood");
                         });

}  // namespace
