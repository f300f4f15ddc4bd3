// The main window has no maximize box: under real window managers a maximize request, as
// a pager or taskbar sends it, leaves the window at its size, result line and all. IceWM
// reads the Motif hints and offers no maximize; openbox offers it whatever the hints say,
// and the program takes the state back.
#include "program_x11.h"

namespace {

using namespace x11program;
using Kind = x11test::WindowManager::Kind;

class MaximizeRequest : public ProgramOnX11 {
  protected:
    // A _NET_WM_STATE request to the manager, as a pager sends it (EWMH).
    void askState(long action, const char* first, const char* second) {
        XEvent message{};
        message.xclient.type = ClientMessage;
        message.xclient.window = window_;
        message.xclient.message_type = XInternAtom(observer_, "_NET_WM_STATE", False);
        message.xclient.format = 32;
        message.xclient.data.l[0] = action;
        message.xclient.data.l[1] = static_cast<long>(XInternAtom(observer_, first, False));
        message.xclient.data.l[2] =
            second ? static_cast<long>(XInternAtom(observer_, second, False)) : 0;
        message.xclient.data.l[3] = 2;  // from a pager
        XSendEvent(observer_, DefaultRootWindow(observer_), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &message);
        XFlush(observer_);
    }

    void waitUntil(const std::function<bool()>& state, const char* what) {
        const auto deadline = Clock::now() + patience;
        while (!state() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(state()) << what;
    }

    void maximizeLeavesTheWindowAsItWas() {
        ASSERT_NO_FATAL_FAILURE(submitNumber("100"));
        // The pointer goes away from the window, which may move under it.
        ASSERT_EQ(run("xdotool mousemove --sync 1270 5"), 0);
        headless_.pointerLeaves(main_);
        const platform::Rect before = x11test::placeOnScreen(observer_, window_);

        askState(1, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
        // The manager handles requests in turn: once a later one shows, it had the first.
        askState(1, "_NET_WM_STATE_ABOVE", nullptr);
        ASSERT_NO_FATAL_FAILURE(
            waitUntil([&] { return holdsAtom(window_, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"); },
                      "the manager took no requests"));
        ASSERT_NO_FATAL_FAILURE(waitUntil(
            [&] {
                const platform::Rect now = x11test::placeOnScreen(observer_, window_);
                return !holdsAtom(window_, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT") &&
                       !holdsAtom(window_, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_HORZ") &&
                       now.width() == before.width() && now.height() == before.height();
            },
            "the window stays maximized"));
        expectSameWindow(window_, main_, "maximize refused");
    }
};

class MaximizeUnderIceWm : public MaximizeRequest {
  protected:
    static void SetUpTestSuite() { startServer("1280x1024x24", true, Kind::IceWm); }
};

class MaximizeUnderOpenbox : public MaximizeRequest {
  protected:
    static void SetUpTestSuite() { startServer("1280x1024x24", true, Kind::Openbox); }
};

TEST_F(MaximizeUnderIceWm, IsNotOfferedAndLeavesTheWindowAtItsSize) {
    // The frame's buttons follow the actions the manager allows.
    EXPECT_TRUE(holdsAtom(window_, "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_RESIZE"));
    EXPECT_FALSE(holdsAtom(window_, "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_MAXIMIZE_HORZ"));
    EXPECT_FALSE(holdsAtom(window_, "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_MAXIMIZE_VERT"));
    maximizeLeavesTheWindowAsItWas();
}

TEST_F(MaximizeUnderOpenbox, LeavesTheWindowAtItsSize) {
    maximizeLeavesTheWindowAsItWas();
}

}  // namespace
