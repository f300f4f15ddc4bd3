// The program itself on real Wayland compositors: started as a person starts it, driven
// with real input (swaymsg moving the seat's pointer, wtype typing), and its windows'
// pixels, as grim reads them from the output, compared with what the same steps draw on
// the headless display. The fixture the Wayland scenarios share.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "compositor.h"
#include "harness.h"
#include "menu.h"
#include "picture_report.h"
#include "png.h"
#include "program_process.h"
#include "window.h"

namespace waylandprogram {

using Clock = std::chrono::steady_clock;

// A bound against hanging only: nothing here measures speed.
constexpr auto patience = std::chrono::seconds(15);

const platform::Pixel backgroundPixel = 0xBDFCFB;

inline std::unique_ptr<x11test::ProgramProcess> startProgram(const wltest::Compositor& compositor) {
    std::vector<std::string> settings = compositor.clientSettings();
    settings.push_back("LOQUARN_BACKEND=wayland");
    return std::make_unique<x11test::ProgramProcess>(LOQUARN_PROGRAM, LOQUARN_RESOURCE_DIR, "",
                                                     x11test::ProgramProcess::Options{settings});
}

inline void expectExit(x11test::ProgramProcess& program, int code) {
    int status = 0;
    ASSERT_TRUE(program.waitExit(status, patience)) << "the program did not end";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), code) << program.errorOutput();
}

// The program on sway at an output scale of `scale`, beside the headless display at the
// same device scale. Places in the layout are in 96-dpi pixels at any scale; captures are
// in device pixels.
class ProgramOnSway : public ::testing::Test {
  protected:
    explicit ProgramOnSway(int scale = 1,
                           wltest::Compositor::Kind kind = wltest::Compositor::Kind::Sway)
        : sway_(kind, scale),
          headless_(harness::runProgram, "",
                    std::make_unique<platform::HeadlessBackend>(1920 * scale, 1080 * scale, scale)),
          scale_(scale) {}

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(launch());
        // Shells find the desktop entry, and so the icon, through the application id.
        EXPECT_EQ(main_window_.appId, "org.example.loQuarn");
        EXPECT_EQ(main_window_.title, "loQuarn");
        expectSameWindow(main_window_.place, main_, "start");
    }

    // Starts sway and the program, and waits for its window to be mapped, not for its
    // first frame to match.
    void launch() {
        std::string error;
        ASSERT_TRUE(sway_.start(error)) << error;
        program_ = startProgram(sway_);
        ASSERT_GT(program_->pid(), 0);
        main_window_ = waitForToplevel(0);
        ASSERT_NE(main_window_.id, 0) << program_->errorOutput();
        ASSERT_NE(main_, nullptr);
    }

    // Waits for a toplevel of the program other than `other` (any, when 0).
    wltest::Toplevel waitForToplevel(long other) {
        const auto deadline = Clock::now() + patience;
        while (Clock::now() < deadline) {
            for (const wltest::Toplevel& toplevel : wltest::toplevelsOf(sway_, program_->pid()))
                if (toplevel.id != other && !toplevel.place.empty()) return toplevel;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }

    void waitForToplevelCount(size_t count) {
        const auto deadline = Clock::now() + patience;
        while (wltest::toplevelsOf(sway_, program_->pid()).size() != count &&
               Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(wltest::toplevelsOf(sway_, program_->pid()).size(), count);
    }

    platform::SurfaceId surfaceOfKind(platform::SurfaceKind kind) {
        return headless_.shownSurfaceOfKind(kind);
    }

    // Waits until the output shows at `place` exactly what the headless display shows;
    // on a difference leaves both images beside the test for a look.
    void expectSamePixels(const platform::Rect& place, const platform::Pixmap& expected,
                          const char* step) {
        const platform::Rect area{place.left, place.top, place.left + expected.width / scale_,
                                  place.top + expected.height / scale_};
        platform::Pixmap shown;
        const auto deadline = Clock::now() + patience;
        do {
            if (wltest::capture(sway_, area, shown) && shown.pixels == expected.pixels) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        } while (Clock::now() < deadline);
        x11test::reportDifferentPicture(shown, expected, LOQUARN_WAYLAND_OUTPUT_DIR, "wayland",
                                        step);
    }

    void expectSameWindow(const platform::Rect& place, HWND hwnd, const char* step) {
        expectSamePixels(place, headless_.surfacePixels(headless_.surfaceOf(hwnd)), step);
    }

    // Waits for the program's box over the main window and its window in the layout, and
    // compares the two displays' pictures of it.
    void expectBoxShown(const char* step, platform::SurfaceId& box, wltest::Toplevel& boxWindow) {
        box = surfaceOfKind(platform::SurfaceKind::Dialog);
        ASSERT_NE(box, 0u);
        boxWindow = waitForToplevel(main_window_.id);
        ASSERT_NE(boxWindow.id, 0);
        expectSamePixels(boxWindow.place, headless_.surfacePixels(box), step);
    }
    void expectBoxShown(const char* step) {
        platform::SurfaceId box = 0;
        wltest::Toplevel boxWindow;
        expectBoxShown(step, box, boxWindow);
    }

    // Where a headless surface lies in the layout: its place relative to the main window,
    // from the main window's place.
    platform::Rect placeOf(platform::SurfaceId surface) {
        const platform::Rect main =
            headless_.display().surface(headless_.surfaceOf(main_)).settings.content;
        const platform::Rect content = headless_.display().surface(surface).settings.content;
        return {main_window_.place.left + (content.left - main.left) / scale_,
                main_window_.place.top + (content.top - main.top) / scale_,
                main_window_.place.left + (content.right - main.left) / scale_,
                main_window_.place.top + (content.bottom - main.top) / scale_};
    }

    // A click at a point of the layout. The pointer then goes to the output's corner,
    // where no window is, since the software cursor is part of the captured pixels.
    void pointerClick(int x, int y, int button = 1) {
        const std::string name = "button" + std::to_string(button);
        ASSERT_EQ(
            sway_.run("timeout 10 swaymsg -q 'seat seat0 cursor set " + std::to_string(x) + " " +
                      std::to_string(y) + "' && timeout 10 swaymsg -q 'seat seat0 cursor press " +
                      name + "' && timeout 10 swaymsg -q 'seat seat0 cursor release " + name +
                      "' && timeout 10 swaymsg -q 'seat seat0 cursor set 1279 799'"),
            0);
    }

    // The headless side of the pointer going to the corner: it leaves the surface it was
    // on and the main window, which it may have crossed on the way (surfaces gone since
    // are passed over by the layer).
    void pointerParked(platform::SurfaceId clicked) {
        for (const platform::SurfaceId surface : {clicked, mainSurface_}) {
            platform::Event event;
            event.type = platform::Event::Type::PointerLeft;
            event.surface = surface;
            headless_.display().push(event);
        }
        headless_.idle();
    }

    // A click at client coordinates of `hwnd` of the main window, on both displays.
    void click(HWND hwnd, int x, int y, int button = 1) {
        const platform::Rect client = headless_.clientArea(hwnd);
        pointerClick(main_window_.place.left + client.left + x,
                     main_window_.place.top + client.top + y, button);
        headless_.click(hwnd, x, y, button);
        pointerParked(mainSurface_);
    }

    // A left click at a device pixel of a surface placed at `place`, on both displays.
    void clickSurface(const platform::Rect& place, platform::SurfaceId surface, int x, int y) {
        pointerClick(place.left + x / scale_, place.top + y / scale_);
        headless_.clickSurface(surface, x / scale_ * scale_, y / scale_ * scale_);
        pointerParked(surface);
    }

    void keys(const std::string& wtypeArguments) {
        ASSERT_EQ(sway_.run("timeout 10 wtype " + wtypeArguments), 0);
    }

    // Opens a menu of the bar on both displays; gives its surface and its place.
    void openMenu(int barItem, platform::SurfaceId& popup, platform::Rect& place) {
        platform::Rect bar;
        headless_.onGui(
            [&] { bar = platform::menuBarItemRect(main_, barItem); });
        ASSERT_FALSE(bar.empty());
        clickSurface(main_window_.place, headless_.surfaceOf(main_),
                     (bar.left + bar.right) / 2 * scale_, (bar.top + bar.bottom) / 2 * scale_);
        popup = surfaceOfKind(platform::SurfaceKind::Popup);
        ASSERT_NE(popup, 0u);
        place = placeOf(popup);
        expectSamePixels(place, headless_.surfacePixels(popup), "menu");
    }

    void chooseMenuItem(int barItem, int item, int itemCount) {
        platform::SurfaceId popup = 0;
        platform::Rect place;
        ASSERT_NO_FATAL_FAILURE(openMenu(barItem, popup, place));
        const platform::Pixmap menu = headless_.surfacePixels(popup);
        clickSurface(place, popup, menu.width / 2, menu.height * (2 * item + 1) / (2 * itemCount));
    }

    // Types `digits` into the clicked field, selects them and copies them, on both displays.
    void typeAndCopy(const std::string& digits) {
        click(edit_, 5, 5);
        keys(digits + " -M shift -k Home -m shift -M ctrl c -m ctrl");
        headless_.type(digits);
        headless_.key(VK_HOME, platform::ShiftKey);
        headless_.key('C', platform::ControlKey);
    }

    // What another program pastes from the clipboard in `type`, once the program took the
    // clipboard (the copy reaches the compositor after the keys that asked for it).
    std::string pasted(const char* type) {
        std::string text;
        const auto deadline = Clock::now() + patience;
        do {
            text =
                sway_.output(std::string("timeout 10 wl-paste -n -t '") + type + "' 2>/dev/null");
            if (!text.empty()) return text;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (Clock::now() < deadline);
        return text;
    }

    std::string entryText() {
        char text[32] = {};
        headless_.onGui([&] { GetWindowTextA(edit_, text, sizeof text); });
        return text;
    }

    wltest::Compositor sway_;
    harness::Session headless_;
    int scale_;
    HWND main_ = headless_.mainWindow();
    HWND edit_ = headless_.findChild(main_, "EDIT");
    HWND submit_ = headless_.findChild(main_, "BUTTON");
    platform::SurfaceId mainSurface_ = headless_.surfaceOf(main_);
    std::unique_ptr<x11test::ProgramProcess> program_;
    wltest::Toplevel main_window_;
};

}  // namespace waylandprogram
