// The program's own process on a private X server, against clients of ours that act as
// hostile or broken ones would: made-up events, windows destroyed under it, selection
// owners that stop, trickle or offer far too much, a screen that shrinks. Each time the
// program must go on answering, with its memory and its waits bounded.
#include <gtest/gtest.h>

#include "harness.h"
#include "menu.h"
#include "program_process.h"
#include "window.h"
#include "x11_observer.h"
#include "xvfb.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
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

// Resident memory bounds mean nothing under AddressSanitizer, whose shadow and quarantine
// of freed blocks are memory too.
#if defined(LOQUARN_ASAN)
constexpr bool memoryIsMeasurable = false;
#else
constexpr bool memoryIsMeasurable = true;
#endif

class HostileClients : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server_ = new x11test::Xvfb;
        server_->start(startError_);
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(startError_.empty()) << startError_;
        display_ = server_->display();
        observer_ = x11test::openObserver(display_);
        ASSERT_TRUE(observer_);
    }

    void TearDown() override {
        program_.reset();
        if (observer_) x11test::closeObserver(observer_);
    }

    // Starts the program and waits for its window, which then gets the keyboard (no
    // window manager runs here to give it).
    void startProgram(const x11test::ProgramProcess::Options& options = {}) {
        program_ = std::make_unique<x11test::ProgramProcess>(LOQUARN_PROGRAM, LOQUARN_RESOURCE_DIR,
                                                             display_, options);
        ASSERT_GT(program_->pid(), 0);
        window_ = waitForWindow(nullptr);
        ASSERT_NE(window_, 0u) << "no window came; " << program_->errorOutput();
        ASSERT_EQ(xdotool("windowfocus --sync " + id(window_)), 0);
    }

    // A wait of xdotool's that never ends becomes a failure with a name.
    int xdotool(const std::string& arguments) {
        return run("DISPLAY=" + display_ + " timeout 30 xdotool " + arguments);
    }

    Window waitForWindow(const std::function<bool(Window)>& accept) {
        return x11test::waitForWindowOf(observer_, program_->pid(), accept, patience);
    }

    bool hasWindowType(Window window, const char* type) {
        return x11test::hasWindowType(observer_, window, type);
    }

    // A left click at client coordinates of the headless twin of an X window.
    void click(Window window, HWND twin, int x, int y) {
        const platform::Rect client = headless_.clientArea(twin);
        ASSERT_EQ(xdotool("mousemove --sync --window " + id(window) + " " +
                          std::to_string(client.left + x) + " " + std::to_string(client.top + y) +
                          " click 1"),
                  0);
    }

    void clickBarItem(int index) {
        platform::Rect bar;
        headless_.onGui(
            [&] { bar = platform::menuBarItemRect(main_, index); });
        ASSERT_EQ(xdotool("mousemove --sync --window " + id(window_) + " " +
                          std::to_string((bar.left + bar.right) / 2) + " " +
                          std::to_string((bar.top + bar.bottom) / 2) + " click 1"),
                  0);
    }

    Window openPopup(int barIndex) {
        clickBarItem(barIndex);
        return waitForWindow(
            [&](Window w) { return hasWindowType(w, "_NET_WM_WINDOW_TYPE_POPUP_MENU"); });
    }

    // Opens the About box from the Help menu; gives its X window.
    Window openAbout() {
        const Window popup = openPopup(1);
        if (popup == 0) return 0;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(observer_, popup, &attributes)) return 0;
        const int aboutY = platform::popupPadding + platform::popupItemHeight * 3 / 2;
        xdotool("mousemove --sync --window " + id(popup) + " " +
                std::to_string(attributes.width / 2) + " " + std::to_string(aboutY) + " click 1");
        return waitForWindow(
            [&](Window w) { return hasWindowType(w, "_NET_WM_WINDOW_TYPE_DIALOG"); });
    }

    // Waits until the X window shows what the headless display shows for `twin`.
    void expectSameWindow(Window window, HWND twin, const char* step) {
        const platform::Pixmap expected = headless_.surfacePixels(headless_.surfaceOf(twin));
        if (x11test::awaitWindowPixels(observer_, window, expected, patience).pixels ==
            expected.pixels)
            return;
        ADD_FAILURE() << step << ": the window does not show what the headless display shows";
    }

    // The program still does its job: 100 typed into the field gives 97, drawn. The
    // headless twin, untouched by the hostile clients, shows what that looks like. The
    // field has the focus from the start; a click on it first makes sure it still has.
    void expectAnswers(const char* step, bool clickField = true) {
        ASSERT_TRUE(program_->running()) << step << ": the program ended";
        if (clickField) click(window_, edit_, 5, 5);
        ASSERT_EQ(xdotool("key ctrl+a BackSpace"), 0);
        ASSERT_EQ(xdotool("type 100"), 0);
        click(window_, submit_, 40, 10);
        if (!answered_) {
            headless_.click(edit_, 5, 5);
            headless_.type("100");
            headless_.click(submit_, 40, 10);
            answered_ = true;
        }
        expectSameWindow(window_, main_, step);
    }

    void expectExitCodeZero(std::chrono::milliseconds within = patience) {
        int status = 0;
        ASSERT_TRUE(program_->waitExit(status, within)) << "the program did not end in time";
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }

    // The rest of the test has run by then: only the bound is left out, and the test says so.
    void expectResidentBelow(long kib, const char* what) {
        if (!memoryIsMeasurable)
            GTEST_SKIP() << what << ": resident memory is not measured under AddressSanitizer";
        const long peak = program_->peakResidentKiB();
        ASSERT_GT(peak, 0);
        EXPECT_LT(peak, kib) << what << ": peak resident memory " << peak << " KiB";
    }

    void sendEvent(XEvent& event) {
        event.xany.display = observer_;
        XSendEvent(observer_, window_, False, 0, &event);
        XSync(observer_, False);
    }

    static x11test::Xvfb* server_;
    static std::string startError_;
    std::string display_;
    harness::Session headless_;
    HWND main_ = headless_.mainWindow();
    HWND edit_ = headless_.findChild(main_, "EDIT");
    HWND submit_ = headless_.findChild(main_, "BUTTON");
    bool answered_ = false;
    Display* observer_ = nullptr;
    std::unique_ptr<x11test::ProgramProcess> program_;
    Window window_ = 0;
};

x11test::Xvfb* HostileClients::server_ = nullptr;
std::string HostileClients::startError_;

TEST_F(HostileClients, MadeUpKeysAndRandomEventsLeaveItAnswering) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    int minKeycode = 0;
    int maxKeycode = 0;
    XDisplayKeycodes(observer_, &minKeycode, &maxKeycode);
    // Keycode 0, and keycodes on both sides of the server's range.
    for (const unsigned keycode : {0u, static_cast<unsigned>(minKeycode - 1), 255u}) {
        XEvent key{};
        key.xkey.type = KeyPress;
        key.xkey.window = window_;
        key.xkey.root = DefaultRootWindow(observer_);
        key.xkey.keycode = keycode;
        key.xkey.same_screen = True;
        sendEvent(key);
    }

    // A few hundred events of many kinds with made-up contents. Button presses are left
    // out: they would only choose menu items, which is what a click is for.
    const int types[] = {KeyPress,        KeyRelease,     MotionNotify,   EnterNotify,
                         LeaveNotify,     FocusIn,        FocusOut,       Expose,
                         ConfigureNotify, MapNotify,      UnmapNotify,    DestroyNotify,
                         ReparentNotify,  PropertyNotify, SelectionClear, SelectionRequest,
                         SelectionNotify, ClientMessage,  MappingNotify,  VisibilityNotify};
    std::mt19937 random(20261221);
    for (int i = 0; i < 400; ++i) {
        XEvent event;
        unsigned char* bytes = reinterpret_cast<unsigned char*>(&event);
        for (size_t b = 0; b < sizeof event; ++b) bytes[b] = static_cast<unsigned char>(random());
        event.type = types[random() % (sizeof types / sizeof types[0])];
        event.xany.window = window_;
        if (event.type == ClientMessage) event.xclient.format = 32;
        sendEvent(event);
    }
    expectAnswers("after the made-up events");
}

TEST_F(HostileClients, MadeUpSizesAndMappingsAreNotBelieved) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    struct Step {
        int type;
        int width, height;
    };
    const Step steps[] = {
        {ConfigureNotify, 65535, 65535},
        {ConfigureNotify, 1, 1},
        {UnmapNotify, 0, 0},
        {MapNotify, 0, 0},
    };
    for (const Step& step : steps) {
        XEvent event{};
        event.type = step.type;
        if (step.type == ConfigureNotify) {
            event.xconfigure.event = event.xconfigure.window = window_;
            event.xconfigure.width = step.width;
            event.xconfigure.height = step.height;
        } else if (step.type == UnmapNotify) {
            event.xunmap.event = event.xunmap.window = window_;
        } else {
            event.xmap.event = event.xmap.window = window_;
        }
        sendEvent(event);
    }
    expectAnswers("after the made-up sizes and mappings");
    expectResidentBelow(20 * 1024, "after the made-up sizes");
}

TEST_F(HostileClients, StartsWithStandardErrorClosedAndAWarningToGive) {
    // Fontconfig warns on standard error about the element it does not know.
    char folder[] = "/tmp/loquarn-fontconfig-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string config = std::string(folder) + "/fonts.conf";
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n"
                             "<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                             "<fontconfig>\n"
                             "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
                             "  <loquarn-unknown-element/>\n"
                             "</fontconfig>\n";
    x11test::ProgramProcess::Options options;
    options.environment.push_back("FONTCONFIG_FILE=" + config);
    options.standardErrorClosed = true;
    ASSERT_NO_FATAL_FAILURE(startProgram(options));
    expectAnswers("started with standard error closed");
    std::remove(config.c_str());
    rmdir(folder);
}

struct SlowOwner {
    const char* name;
    size_t chunk;  // 0: the whole text at once
    int pause;     // between pieces, in milliseconds
    bool stopped;  // the owner stops before the paste
};

// Names the case in the test's output, which would show its bytes otherwise.
void PrintTo(const SlowOwner& c, std::ostream* os) {
    *os << c.name;
}

class SlowOwners : public HostileClients, public ::testing::WithParamInterface<SlowOwner> {};

// Ctrl+V held for two seconds against an owner that does not answer, or answers a byte
// at a time: the close request that follows is still answered at once.
TEST_P(SlowOwners, DoNotHoldUpACloseRequest) {
    const SlowOwner& owner = GetParam();
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const pid_t peer = x11test::startSelectionOwner(display_, "CLIPBOARD", "1234567890123",
                                                    owner.chunk, owner.pause);
    ASSERT_GT(peer, 0);
    if (owner.stopped) kill(peer, SIGSTOP);
    click(window_, edit_, 5, 5);
    ASSERT_EQ(xdotool("keydown ctrl+v sleep 2 keyup ctrl+v"), 0);
    x11test::sendDeleteWindow(observer_, window_);
    expectExitCodeZero(std::chrono::seconds(3));
    kill(peer, SIGKILL);
    waitpid(peer, nullptr, 0);
}

INSTANTIATE_TEST_SUITE_P(Owners, SlowOwners,
                         ::testing::Values(SlowOwner{"Stopped", 0, 0, true},
                                           SlowOwner{"Trickling", 1, 900, false}),
                         [](const ::testing::TestParamInfo<SlowOwner>& info) {
                             return std::string(info.param.name);
                         });

struct HugeOffer {
    const char* name;
    size_t size;
    size_t chunk;
};

// Names the case in the test's output, which would show its bytes otherwise.
void PrintTo(const HugeOffer& c, std::ostream* os) {
    *os << c.name;
}

class HugeOffers : public HostileClients, public ::testing::WithParamInterface<HugeOffer> {};

TEST_P(HugeOffers, FillTheFieldWithoutBloat) {
    const HugeOffer& offer = GetParam();
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const pid_t peer = x11test::startSelectionOwner(display_, "CLIPBOARD",
                                                    std::string(offer.size, '7'), offer.chunk);
    ASSERT_GT(peer, 0);
    click(window_, edit_, 5, 5);
    ASSERT_EQ(xdotool("key ctrl+v"), 0);
    headless_.display().setSelectionText(platform::Selection::Clipboard, "7777777777");
    headless_.click(edit_, 5, 5);
    headless_.key('V', platform::ControlKey);
    expectSameWindow(window_, main_, "pasted");
    expectResidentBelow(30 * 1024, offer.name);
    kill(peer, SIGKILL);
    waitpid(peer, nullptr, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Offers, HugeOffers,
    ::testing::Values(HugeOffer{"HundredMegabytesInPieces", 100000000, 1 << 20},
                      HugeOffer{"EightMegabytesAtOnce", 8000000, 0}),
    [](const ::testing::TestParamInfo<HugeOffer>& info) { return std::string(info.param.name); });

// Only the first line is kept, so a character that the field could not hold on a later
// line does not refuse the paste.
TEST_F(HostileClients, ACharacterOutsideWindows1252OnALaterLineLeavesThePasteAlone) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const pid_t peer = x11test::startSelectionOwner(display_, "CLIPBOARD",
                                                    "123\n\xD0\x96"
                                                    "4");
    ASSERT_GT(peer, 0);
    click(window_, edit_, 5, 5);
    ASSERT_EQ(xdotool("key ctrl+v"), 0);
    headless_.click(edit_, 5, 5);
    headless_.type("123");
    expectSameWindow(window_, main_, "pasted");
    kill(peer, SIGKILL);
    waitpid(peer, nullptr, 0);
}

TEST_F(HostileClients, DestroyingTheMainWindowEndsTheProgramWithZero) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_TRUE(x11test::destroyWindow(observer_, window_));
    expectExitCodeZero();
}

TEST_F(HostileClients, DestroyingTheBoxGivesTheMainWindowBack) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const Window box = openAbout();
    ASSERT_NE(box, 0u);
    ASSERT_TRUE(x11test::destroyWindow(observer_, box));
    ASSERT_EQ(xdotool("windowfocus --sync " + id(window_)), 0);
    expectAnswers("after the box was destroyed");
}

TEST_F(HostileClients, DestroyingTheOpenPopupEndsTheMenu) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const Window popup = openPopup(0);
    ASSERT_NE(popup, 0u);
    ASSERT_TRUE(x11test::destroyWindow(observer_, popup));
    // Typing goes straight to the field: no menu is left to take it.
    expectAnswers("after the popup was destroyed", false);
}

// A reparenting window manager moves its frame, and the window inside hears nothing.
TEST_F(HostileClients, APopupOpensUnderItsBarItemAfterAMoveNobodyReported) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const platform::Rect before = x11test::placeOnScreen(observer_, window_);
    const Window frame = XCreateSimpleWindow(observer_, DefaultRootWindow(observer_), before.left,
                                             before.top, static_cast<unsigned>(before.width()),
                                             static_cast<unsigned>(before.height()), 0, 0, 0);
    XMapWindow(observer_, frame);
    XReparentWindow(observer_, window_, frame, 0, 0);
    XSync(observer_, False);
    XMoveWindow(observer_, frame, 100, 120);
    XSync(observer_, False);
    const Window popup = openPopup(1);
    ASSERT_NE(popup, 0u);
    platform::Rect item;
    headless_.onGui([&] { item = platform::menuBarItemRect(main_, 1); });
    const platform::Rect place = x11test::placeOnScreen(observer_, popup);
    EXPECT_EQ(place.left, 100 + item.left);
    EXPECT_EQ(place.top, 120 + platform::menuBarHeight);
}

// The screen shrinks under the program (RandR): the next box is kept on it.
TEST(HostileScreen, AShrunkScreenKeepsTheNextBoxOnIt) {
    x11test::Xvfb host;
    x11test::Xvfb nested;
    std::string error;
    ASSERT_TRUE(host.start(error)) << error;
    ASSERT_TRUE(nested.startResizable(host.display(), error)) << error;
    Display* observer = x11test::openObserver(nested.display());
    ASSERT_TRUE(observer);
    x11test::ProgramProcess program(LOQUARN_PROGRAM, LOQUARN_RESOURCE_DIR, nested.display());
    auto waitFor = [&](const std::function<bool(Window)>& accept) -> Window {
        const auto deadline = Clock::now() + patience;
        while (Clock::now() < deadline) {
            for (Window window : x11test::windowsOf(observer, program.pid()))
                if (accept(window)) return window;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return 0;
    };
    const Window main = waitFor([](Window) { return true; });
    ASSERT_NE(main, 0u) << program.errorOutput();

    // The main window sits at (600, 300), 350 wide: a box centred over it reaches past 800.
    const std::string on = "DISPLAY=" + nested.display() + " ";
    ASSERT_EQ(run(on + "xrandr -s 800x600"), 0);
    harness::Session headless;
    const HWND twin = headless.mainWindow();
    auto clickAt = [&](Window window, int x, int y) {
        return run(on + "timeout 30 xdotool mousemove --sync --window " + id(window) + " " +
                   std::to_string(x) + " " + std::to_string(y) + " click 1");
    };
    platform::Rect help;
    headless.onGui([&] { help = platform::menuBarItemRect(twin, 1); });
    ASSERT_EQ(clickAt(main, (help.left + help.right) / 2, (help.top + help.bottom) / 2), 0);
    const Window popup = waitFor([&](Window w) { return w != main; });
    ASSERT_NE(popup, 0u);
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(observer, popup, &attributes));
    EXPECT_LE(attributes.x + attributes.width, 800) << "the menu hangs off the screen";
    const int aboutY = platform::popupPadding + platform::popupItemHeight * 3 / 2;
    ASSERT_EQ(clickAt(popup, attributes.width / 2, aboutY), 0);
    const Window box = waitFor([&](Window w) { return w != main && w != popup; });
    ASSERT_NE(box, 0u);
    const platform::Rect place = x11test::placeOnScreen(observer, box);
    EXPECT_GE(place.left, 0);
    EXPECT_GE(place.top, 0);
    EXPECT_LE(place.right, 800);
    EXPECT_LE(place.bottom, 600);
    x11test::closeObserver(observer);
}

}  // namespace
