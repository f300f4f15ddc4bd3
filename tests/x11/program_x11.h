// The program itself on a real X server: started as a person starts it, driven with
// real X input from xdotool, and its windows' pixels compared with what the same steps
// draw on the headless display. The fixture the program's X11 scenarios share.
#pragma once

#include <gtest/gtest.h>

#include "harness.h"
#include "menu.h"
#include "picture_report.h"
#include "program_process.h"
#include "window.h"
#include "window_manager.h"
#include "x11_observer.h"
#include "xvfb.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace x11program {

using Clock = std::chrono::steady_clock;

// A bound against hanging only: nothing here measures speed.
constexpr auto patience = std::chrono::seconds(15);

inline const platform::Pixel backgroundPixel = 0xBDFCFB;
inline const int resultY = 95;

inline int run(const std::string& command) {
    return x11test::runClients(command);
}

// The program on a server whose desktop asks for `scale` device pixels per 96-dpi pixel
// through Xft.dpi, beside the headless display at the same scale.
class ProgramOnX11 : public ::testing::Test {
  protected:
    explicit ProgramOnX11(platform::DeviceScale scale = 1)
        : scale_(scale), headless_(harness::runProgram, "", harness::scaledDisplay(scale)) {}

    // A private X server with a screen of `screen`, and a window manager of that kind on
    // it when `withManager`.
    static void startServer(
        const std::string& screen, bool withManager = false,
        x11test::WindowManager::Kind manager = x11test::WindowManager::Kind::IceWm) {
        server_ = new x11test::Xvfb;
        if (!server_->start(startError_, screen)) return;
        setenv("DISPLAY", server_->display().c_str(), 1);
        if (withManager) {
            manager_ = new x11test::WindowManager(manager);
            manager_->start(server_->display(), startError_);
        }
    }
    static void SetUpTestSuite() { startServer("1280x1024x24"); }
    static void TearDownTestSuite() {
        delete manager_;
        manager_ = nullptr;
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(launch());
        // No window manager runs here to give the window the keyboard.
        ASSERT_EQ(run("xdotool windowfocus --sync " + std::to_string(window_)), 0);
        expectSameWindow(window_, main_, "start");
    }

    // Starts the program and waits for its window to be viewable, not for its first frame.
    void launch() {
        ASSERT_TRUE(startError_.empty()) << startError_;
        observer_ = x11test::openObserver(server_->display());
        ASSERT_TRUE(observer_);
        // Xft.dpi, as desktops publish it; none at scale 1.
        x11test::setResources(observer_, scale_ == 1 ? nullptr : dpiResource(scale_).c_str());
        program_ = std::make_unique<x11test::ProgramProcess>(
            LOQUARN_PROGRAM, LOQUARN_RESOURCE_DIR, server_->display(),
            x11test::ProgramProcess::Options{programSettings()});
        ASSERT_GT(program_->pid(), 0);
        window_ = waitForWindow(nullptr);
        ASSERT_NE(window_, 0u) << program_->errorOutput();
        ASSERT_NE(main_, nullptr);
    }

    // The pictures are compared with the headless ones, whose clock stands still: the
    // caret must not blink away between the two.
    virtual std::vector<std::string> programSettings() const {
        return {"LOQUARN_CARET_BLINK_TIME=off"};
    }

    void TearDown() override {
        if (HasFailure() && program_) reportProgramState();
        program_.reset();
        if (observer_) x11test::closeObserver(observer_);
    }

    // After a failed step: whether the program was still running, and what it said, and
    // whether the server and the program's window were still there, so that a window gone
    // under a step tells who ended.
    void reportProgramState() {
        int status = 0;
        std::string state = "still running";
        if (program_->waitExit(status, std::chrono::milliseconds(0)))
            state = WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                        : "ended with code " + std::to_string(WEXITSTATUS(status));
        XWindowAttributes attributes;
        const bool serverRuns = server_ != nullptr && server_->running();
        const bool windowThere = serverRuns && window_ != 0 && observer_ != nullptr &&
                                 XGetWindowAttributes(observer_, window_, &attributes) != 0;
        std::cerr << "the program was " << state << "; the X server "
                  << (serverRuns ? "still ran" : "had ended") << "; the program's window "
                  << (windowThere ? "was still there" : "was gone") << "; the program's"
                  << " standard error:\n"
                  << program_->errorOutput() << "\n";
    }

    // Waits until the program has read all the server sent it so far: a state that comes
    // and goes again (minimized, then restored) is seen only if it was there when read.
    void waitUntilProgramIdle() {
        ASSERT_TRUE(x11test::waitUntilPolling(program_->pid(), patience))
            << program_->errorOutput();
    }

    // Waits for a viewable window of the program that `accept` takes (any, when null).
    Window waitForWindow(const std::function<bool(Window)>& accept) {
        return x11test::waitForWindowOf(observer_, program_->pid(), accept, patience);
    }

    bool hasWindowType(Window window, const char* type) {
        return x11test::hasWindowType(observer_, window, type);
    }

    // The atoms an XA_ATOM property of `window` lists; none when it is not set.
    std::vector<Atom> atomsOf(Window window, const char* property) {
        std::vector<Atom> atoms;
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(observer_, window, XInternAtom(observer_, property, False), 0, 64,
                               False, XA_ATOM, &type, &format, &count, &after, &data) == Success &&
            data) {
            atoms.assign(reinterpret_cast<Atom*>(data), reinterpret_cast<Atom*>(data) + count);
            XFree(data);
        }
        return atoms;
    }

    bool holdsAtom(Window window, const char* property, const char* atom) {
        const std::vector<Atom> atoms = atomsOf(window, property);
        return std::find(atoms.begin(), atoms.end(), XInternAtom(observer_, atom, False)) !=
               atoms.end();
    }

    platform::SurfaceId surfaceOfKind(platform::SurfaceKind kind) {
        return headless_.shownSurfaceOfKind(kind);
    }

    // Waits until the X window shows exactly what the headless display shows for the
    // same surface; on a difference leaves both images beside the test for a look.
    void expectSamePixels(Window window, const platform::Pixmap& expected, const char* step) {
        const platform::Pixmap shown =
            x11test::awaitWindowPixels(observer_, window, expected, patience);
        if (shown.pixels == expected.pixels) return;
        x11test::reportDifferentPicture(shown, expected, LOQUARN_X11_OUTPUT_DIR, "x11", step);
    }

    void expectSameWindow(Window window, HWND hwnd, const char* step) {
        expectSamePixels(window, headless_.surfacePixels(headless_.surfaceOf(hwnd)), step);
    }

    // A left click at client coordinates of `hwnd`, on both displays: on the middle of
    // the device pixels that make up the 96-dpi point.
    void click(Window window, HWND hwnd, int x, int y) {
        const platform::Rect client = headless_.clientArea(hwnd);
        const int deviceX = middle(client.left + x);
        const int deviceY = middle(client.top + y);
        ASSERT_EQ(run("xdotool mousemove --sync --window " + std::to_string(window) + " " +
                      std::to_string(deviceX) + " " + std::to_string(deviceY) + " click 1"),
                  0);
        headless_.click(hwnd, x, y);
    }

    // Types `number` into the field and clicks Submit, on both displays, and compares the
    // window with its result line.
    void submitNumber(const std::string& number) {
        click(window_, edit_, 5, 5);
        ASSERT_EQ(run("xdotool type " + number), 0);
        headless_.type(number);
        click(window_, submit_, 40, 10);
        expectSameWindow(window_, main_, "submitted");
    }

    // A left click at a device pixel of a surface, on both displays.
    void clickSurface(Window window, platform::SurfaceId surface, int x, int y) {
        ASSERT_EQ(run("xdotool mousemove --sync --window " + std::to_string(window) + " " +
                      std::to_string(x) + " " + std::to_string(y) + " click 1"),
                  0);
        headless_.clickSurface(surface, x, y);
    }

    // Clicks into the field, types `digit` at its end and clicks Submit, on both displays;
    // the window then matches its headless twin.
    void appendAndSubmit(char digit, const char* step) {
        click(window_, edit_, 5, 5);
        ASSERT_EQ(run(std::string("xdotool key End type ") + digit), 0);
        headless_.key(VK_END);
        headless_.type(std::string(1, digit));
        click(window_, submit_, 40, 10);
        expectSameWindow(window_, main_, step);
    }

    // Opens a menu of the bar on both displays; gives its surface and its X window.
    void openMenu(int barItem, platform::SurfaceId& popup, Window& popupWindow) {
        platform::Rect bar;
        headless_.onGui(
            [&] { bar = platform::menuBarItemRect(main_, barItem); });
        ASSERT_FALSE(bar.empty());
        clickSurface(window_, headless_.surfaceOf(main_), device((bar.left + bar.right) / 2),
                     device((bar.top + bar.bottom) / 2));
        popup = surfaceOfKind(platform::SurfaceKind::Popup);
        ASSERT_NE(popup, 0u);
        popupWindow = waitForWindow(
            [&](Window w) { return hasWindowType(w, "_NET_WM_WINDOW_TYPE_POPUP_MENU"); });
        ASSERT_NE(popupWindow, 0u);
        expectSamePixels(popupWindow, headless_.surfacePixels(popup), "menu");
    }

    // Opens a menu of the bar and chooses its item by position, on both displays.
    void chooseMenuItem(int barItem, int item, int itemCount) {
        platform::SurfaceId popup = 0;
        Window popupWindow = 0;
        ASSERT_NO_FATAL_FAILURE(openMenu(barItem, popup, popupWindow));
        const platform::Pixmap menu = headless_.surfacePixels(popup);
        const int x = menu.width / 2;
        const int y = menu.height * (2 * item + 1) / (2 * itemCount);
        clickSurface(popupWindow, popup, x, y);
    }

    // Chooses a box of the Help menu (0 Help, 1 About) on both displays; gives the box's
    // surface and its X window.
    void openBox(int item, platform::SurfaceId& box, Window& boxWindow) {
        ASSERT_NO_FATAL_FAILURE(chooseMenuItem(1, item, 2));
        box = surfaceOfKind(platform::SurfaceKind::Dialog);
        ASSERT_NE(box, 0u);
        boxWindow = waitForWindow(
            [&](Window w) { return hasWindowType(w, "_NET_WM_WINDOW_TYPE_DIALOG"); });
        ASSERT_NE(boxWindow, 0u);
    }

    void waitForWindowCount(size_t count) {
        const auto deadline = Clock::now() + patience;
        while (x11test::windowsOf(observer_, program_->pid()).size() != count &&
               Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(x11test::windowsOf(observer_, program_->pid()).size(), count);
    }

    std::string entryText() {
        char text[32] = {};
        headless_.onGui([&] { GetWindowTextA(edit_, text, sizeof text); });
        return text;
    }

    void expectExitCodeZero() {
        int status = 0;
        ASSERT_TRUE(program_->waitExit(status, patience)) << "the program did not end";
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << program_->errorOutput();
    }

    inline static x11test::Xvfb* server_ = nullptr;
    inline static x11test::WindowManager* manager_ = nullptr;
    inline static std::string startError_;
    // The device pixels of a 96-dpi edge, and the middle of a 96-dpi pixel's.
    int device(int logical) const { return static_cast<int>(scale_.edge(logical)); }
    int middle(int logical) const { return (device(logical) + device(logical + 1)) / 2; }
    // Xft.dpi as a desktop at `scale` publishes it.
    static std::string dpiResource(platform::DeviceScale scale) {
        return "Xft.dpi:\t" + std::to_string(scale.units() * 96 / platform::DeviceScale::unit) +
               "\n";
    }

    platform::DeviceScale scale_;
    harness::Session headless_;
    HWND main_ = headless_.mainWindow();
    HWND edit_ = headless_.findChild(main_, "EDIT");
    HWND submit_ = headless_.findChild(main_, "BUTTON");
    Display* observer_ = nullptr;
    std::unique_ptr<x11test::ProgramProcess> program_;
    Window window_ = 0;
};

}  // namespace x11program
