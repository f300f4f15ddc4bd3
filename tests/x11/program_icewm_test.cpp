// The program under IceWM, a window manager with a taskbar and workspaces, as a person
// uses it on a desktop: its icon, its boxes, switching workspaces, minimizing.
#include "icon_set.h"
#include "program_x11.h"

namespace {

using namespace x11program;

class ProgramUnderIceWm : public ProgramOnX11 {
  protected:
    static void SetUpTestSuite() { startServer("1280x1024x24", true); }

    void waitForMapState(Window window, int mapState) {
        const auto deadline = Clock::now() + patience;
        XWindowAttributes attributes{};
        while (Clock::now() < deadline) {
            if (XGetWindowAttributes(observer_, window, &attributes) &&
                attributes.map_state == mapState)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        FAIL() << "the window's map state stays " << attributes.map_state;
    }

    void submit(const char* entry) {
        click(window_, edit_, 5, 5);
        ASSERT_EQ(run(std::string("xdotool type ") + entry), 0);
        headless_.type(entry);
        click(window_, submit_, 40, 10);
        expectSameWindow(window_, main_, "submitted");
    }

    bool resultLineShown() {
        const platform::Rect client = headless_.clientArea(main_);
        const platform::Pixmap shown =
            x11test::readWindow(observer_, window_, client.right, client.bottom);
        return !harness::allPixels(
            shown,
            {client.left + 70, client.top + resultY, client.right, client.top + resultY + 12},
            backgroundPixel);
    }
};

// The program as it starts: the test begins as soon as the window is viewable.
class ProgramStartingUnderIceWm : public ProgramUnderIceWm {
  protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(launch()); }
};

// Keys typed the moment the window is there, while the input method may not be open yet,
// all reach the field, in the order typed.
TEST_F(ProgramStartingUnderIceWm, KeysTypedAtOnceArriveInOrder) {
    ASSERT_EQ(
        run("xdotool windowfocus --sync " + std::to_string(window_) + " key 9 8 7 6 BackSpace 5"),
        0);
    headless_.type("9876");
    headless_.key(VK_BACK);
    headless_.type("5");
    expectSameWindow(window_, main_, "typed at start");
}

TEST_F(ProgramUnderIceWm, WindowIconComesAtTheSquareSizes) {
    const std::vector<platform::IconImage> icons =
        x11test::awaitWindowIcons(observer_, window_, std::size(platform::kWindowIconSides));
    std::vector<int> sides;
    for (const platform::IconImage& icon : icons) {
        SCOPED_TRACE(icon.width);
        sides.push_back(icon.width);
        ASSERT_EQ(icon.height, icon.width);
        // Prime.ico is wider than tall: the rows above and below it are transparent, and
        // its middle is opaque.
        const size_t middle = static_cast<size_t>(icon.width / 2) * icon.width + icon.width / 2;
        EXPECT_EQ(icon.argb.front() >> 24, 0u);
        EXPECT_EQ(icon.argb.back() >> 24, 0u);
        EXPECT_EQ(icon.argb[middle] >> 24, 0xFFu);
    }
    EXPECT_EQ(sides, (std::vector<int>{16, 24, 32, 48, 64, 128}));
}

TEST_F(ProgramUnderIceWm, BoxIsModalTransientAndOffTheTaskbar) {
    chooseMenuItem(1, 0, 2);
    const Window box =
        waitForWindow([&](Window w) { return hasWindowType(w, "_NET_WM_WINDOW_TYPE_DIALOG"); });
    ASSERT_NE(box, 0u);
    Window owner = 0;
    ASSERT_TRUE(XGetTransientForHint(observer_, box, &owner));
    EXPECT_EQ(owner, window_);
    EXPECT_TRUE(holdsAtom(box, "_NET_WM_STATE", "_NET_WM_STATE_MODAL"));
    EXPECT_TRUE(holdsAtom(box, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_FALSE(holdsAtom(window_, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR"));
}

TEST_F(ProgramUnderIceWm, WorkspaceSwitchKeepsTheResultLine) {
    ASSERT_NO_FATAL_FAILURE(submit("100"));
    // The manager unmaps the windows of a workspace it leaves; they stay Normal.
    ASSERT_EQ(run("xdotool set_desktop 1"), 0);
    waitForMapState(window_, IsUnmapped);
    ASSERT_EQ(run("xdotool set_desktop 0"), 0);
    waitForMapState(window_, IsViewable);
    // The pointer left Submit as its window went; nothing has moved it back since.
    headless_.pointerLeaves(main_);
    expectSameWindow(window_, main_, "back");
    EXPECT_TRUE(resultLineShown());
}

TEST_F(ProgramUnderIceWm, RestoreAfterMinimizeLosesTheResultLine) {
    ASSERT_NO_FATAL_FAILURE(submit("100"));
    ASSERT_EQ(run("xdotool windowminimize --sync " + std::to_string(window_)), 0);
    // xdotool is satisfied once the window is unmapped; the manager may mark it a moment later.
    const auto deadline = Clock::now() + patience;
    while (!holdsAtom(window_, "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN") && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(holdsAtom(window_, "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"));
    ASSERT_NO_FATAL_FAILURE(waitUntilProgramIdle());
    // Activating a minimized window is how a taskbar button brings it back.
    ASSERT_EQ(run("xdotool windowactivate --sync " + std::to_string(window_) + " 2>/dev/null"), 0);
    waitForMapState(window_, IsViewable);
    headless_.minimizeAndRestore(main_);
    expectSameWindow(window_, main_, "restored");
    EXPECT_FALSE(resultLineShown());
}

}  // namespace
