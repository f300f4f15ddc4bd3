// The program itself on a bare X server, without a window manager.
#include "program_x11.h"

namespace {

using namespace x11program;
TEST_F(ProgramOnX11, TypingAndSubmitShowTheHighestPrime) {
    click(window_, edit_, 5, 5);
    ASSERT_EQ(run("xdotool type 100"), 0);
    headless_.type("100");
    expectSameWindow(window_, main_, "typed");
    click(window_, submit_, 40, 10);
    expectSameWindow(window_, main_, "submitted");

    // A tenth character does not go in, and a new entry wipes the old line.
    click(window_, edit_, 5, 5);
    ASSERT_EQ(run("xdotool key End BackSpace BackSpace BackSpace && xdotool type 12.7abcdefgh"), 0);
    headless_.key(VK_END);
    headless_.key(VK_BACK);
    headless_.key(VK_BACK);
    headless_.key(VK_BACK);
    headless_.type("12.7abcdefgh");
    EXPECT_EQ(entryText(), "12.7abcde");
    click(window_, submit_, 40, 10);
    expectSameWindow(window_, main_, "not-numeric");
}

TEST_F(ProgramOnX11, RestoringFromMinimizedLosesTheResultLine) {
    ASSERT_NO_FATAL_FAILURE(submitNumber("1"));

    // No manager runs here: the observer minimizes and restores the window as one does.
    const Atom wmState = XInternAtom(observer_, "WM_STATE", False);
    for (const long state : {IconicState, NormalState}) {
        long value[2] = {state, None};
        XChangeProperty(observer_, window_, wmState, wmState, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(value), 2);
        XSync(observer_, False);
        ASSERT_EQ(
            run(std::string("xdotool ") + (state == IconicState ? "windowunmap" : "windowmap") +
                " --sync " + std::to_string(window_)),
            0);
        ASSERT_NO_FATAL_FAILURE(waitUntilProgramIdle());
    }
    // Nothing gives the restored window the keyboard again here, so the test gives it, as
    // a click on it would.
    ASSERT_EQ(run("xdotool windowfocus --sync " + std::to_string(window_)), 0);
    headless_.minimizeAndRestore(main_);
    expectSameWindow(window_, main_, "restored");
    const platform::Rect client = headless_.clientArea(main_);
    const platform::Pixmap shown =
        x11test::readWindow(observer_, window_, client.right, client.bottom);
    EXPECT_TRUE(harness::allPixels(
        shown, {client.left + 70, client.top + resultY, client.right, client.top + resultY + 12},
        backgroundPixel))
        << "the result line is still there";
}

TEST_F(ProgramOnX11, GrowingKeepsTheResultLineAndShrinkingKeepsEverything) {
    ASSERT_NO_FATAL_FAILURE(submitNumber("100"));

    // The user drags the border: the display resizes the drawn area.
    const platform::Rect content = x11test::placeOnScreen(observer_, window_);
    for (const int grow : {60, -40}) {
        const int width = content.width() + grow;
        const int height = content.height() + grow / 2;
        XResizeWindow(observer_, window_, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
        XSync(observer_, False);
        headless_.resizeContent(main_, width, height);
        expectSameWindow(window_, main_, grow > 0 ? "grown" : "shrunk");
    }
}

struct Paste {
    const char* name;
    const char* selection;
    platform::Selection which;
    bool middleClick;  // else Ctrl+V
};

// Names the case in the test's output, which would show its bytes otherwise.
void PrintTo(const Paste& c, std::ostream* os) {
    *os << c.name;
}

class ProgramPaste : public ProgramOnX11, public ::testing::WithParamInterface<Paste> {};

TEST_P(ProgramPaste, StopsAtTheLimit) {
    const Paste& paste = GetParam();
    const pid_t owner =
        x11test::startSelectionOwner(server_->display(), paste.selection, "12345678901234");
    ASSERT_GT(owner, 0);
    headless_.onGui([&] { headless_.display().setSelectionText(paste.which, "12345678901234"); });
    click(window_, edit_, 5, 5);
    if (paste.middleClick) {
        ASSERT_EQ(run("xdotool click 2"), 0);
        headless_.click(edit_, 5, 5, 2);
    } else {
        ASSERT_EQ(run("xdotool key ctrl+v"), 0);
        headless_.key('V', platform::ControlKey);
    }
    EXPECT_EQ(entryText(), "123456789");
    click(window_, submit_, 40, 10);
    expectSameWindow(window_, main_, "pasted");
    kill(owner, SIGKILL);
    waitpid(owner, nullptr, 0);
}

INSTANTIATE_TEST_SUITE_P(Selections, ProgramPaste,
                         ::testing::Values(Paste{"ClipboardWithCtrlV", "CLIPBOARD",
                                                 platform::Selection::Clipboard, false},
                                           Paste{"PrimaryWithTheMiddleButton", "PRIMARY",
                                                 platform::Selection::Primary, true}),
                         [](const ::testing::TestParamInfo<Paste>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ProgramOnX11, InformationBoxesOpenAndClose) {
    // Copy something first: the selection must still be served while a box is open.
    click(window_, edit_, 5, 5);
    ASSERT_EQ(run("xdotool type 97 && xdotool key shift+Home ctrl+c"), 0);
    headless_.type("97");
    headless_.key(VK_HOME, platform::ShiftKey);
    headless_.key('C', platform::ControlKey);

    // The Help menu's items: Help, then About.
    for (const int item : {0, 1}) {
        SCOPED_TRACE(item == 0 ? "Help" : "About");
        platform::SurfaceId box = 0;
        Window boxWindow = 0;
        ASSERT_NO_FATAL_FAILURE(openBox(item, box, boxWindow));
        expectSamePixels(boxWindow, headless_.surfacePixels(box), item == 0 ? "help" : "about");

        std::string copied;
        EXPECT_TRUE(x11test::requestSelection(observer_, "CLIPBOARD", copied));
        EXPECT_EQ(copied, "97");

        HWND boxHandle = nullptr;
        headless_.onGui([&] { boxHandle = platform::windowOfSurface(box)->handle; });
        const HWND ok = headless_.findChild(boxHandle, "BUTTON");
        ASSERT_NE(ok, nullptr);
        const platform::Rect button = headless_.clientArea(ok);
        clickSurface(boxWindow, box, device((button.left + button.right) / 2),
                     device((button.top + button.bottom) / 2));
        // The box goes away, leaving the main window alone.
        waitForWindowCount(1);
        expectSameWindow(window_, main_, "dismissed");
    }
}

TEST_F(ProgramOnX11, ClickingAnotherProgramClosesTheMenu) {
    const Window other =
        XCreateSimpleWindow(observer_, DefaultRootWindow(observer_), 1000, 800, 100, 100, 0, 0, 0);
    XMapWindow(observer_, other);
    XSync(observer_, False);
    platform::SurfaceId popup = 0;
    Window popupWindow = 0;
    ASSERT_NO_FATAL_FAILURE(openMenu(1, popup, popupWindow));

    ASSERT_EQ(run("xdotool mousemove --sync 1050 850 click 1"), 0);
    const platform::Rect place = headless_.display().surface(popup).settings.content;
    headless_.clickSurface(popup, 1050 - place.left, 850 - place.top);
    waitForWindowCount(1);
    expectSameWindow(window_, main_, "closed");
    XDestroyWindow(observer_, other);
    XSync(observer_, False);
}

class ProgramFileMenu : public ProgramOnX11, public ::testing::WithParamInterface<int> {};

// Close and Exit both end the program.
TEST_P(ProgramFileMenu, EndsWithZero) {
    chooseMenuItem(0, GetParam(), 2);
    expectExitCodeZero();
}

INSTANTIATE_TEST_SUITE_P(Items, ProgramFileMenu, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 0 ? "Close" : "Exit");
                         });

TEST_F(ProgramOnX11, CloseBoxEndsWithZero) {
    x11test::sendDeleteWindow(observer_, window_);
    expectExitCodeZero();
}

// A desktop at 192 dpi: Xft.dpi says 192, and the program draws at twice the size.
class ProgramOnX11At192Dpi : public ProgramOnX11 {
  protected:
    ProgramOnX11At192Dpi() : ProgramOnX11(2) {}
    // Room on the screen for the window at twice its place and size.
    static void SetUpTestSuite() { startServer("2560x2048x24"); }

    // The size of an X window, and twice the 96-dpi size of the window the program made.
    void expectTwiceTheSize(Window window, HWND hwnd) {
        const platform::Rect shown = x11test::placeOnScreen(observer_, window);
        platform::Rect content;
        headless_.onGui([&] { content = platform::contentRect(platform::findWindow(hwnd)); });
        EXPECT_EQ(shown.width(), 2 * content.width());
        EXPECT_EQ(shown.height(), 2 * content.height());
    }
};

TEST_F(ProgramOnX11At192Dpi, TheWindowIsTwiceTheSizeAndSubmitAnswersAtItsScaledPlace) {
    const platform::Rect shown = x11test::placeOnScreen(observer_, window_);
    EXPECT_EQ(shown.width(), 668);
    EXPECT_EQ(shown.height(), 472);
    // No window manager runs here: the drawn area sits at twice the program's place.
    EXPECT_EQ(shown.left, 2 * (600 + 8));
    EXPECT_EQ(shown.top, 2 * (300 + 31));

    click(window_, edit_, 5, 5);
    ASSERT_EQ(run("xdotool type 100"), 0);
    headless_.type("100");
    // Submit's middle, at twice its 96-dpi place in the client area.
    const platform::Rect client = headless_.clientArea(main_);
    clickSurface(window_, headless_.surfaceOf(main_), 2 * (client.left + 160),
                 2 * (client.top + 140));
    expectSameWindow(window_, main_, "submitted");
    const platform::Pixmap pixels = x11test::readWindow(observer_, window_, 668, 472);
    const platform::Rect band{2 * (client.left + 80), 2 * (client.top + resultY), 668,
                              2 * (client.top + resultY + 12)};
    EXPECT_FALSE(harness::allPixels(pixels, band, backgroundPixel)) << "no answer shown";
    EXPECT_EQ(entryText(), "100");
}

// The desktop's settings turn Xft.dpi up while the program runs: the window takes twice
// the size and is drawn again at it, result line kept, as the headless display draws it.
class ProgramOnX11WhoseDpiChanges : public ProgramOnX11 {
  protected:
    static void SetUpTestSuite() { startServer("2560x2048x24"); }
};

TEST_F(ProgramOnX11WhoseDpiChanges, FollowsXftDpiWhileRunning) {
    ASSERT_NO_FATAL_FAILURE(submitNumber("100"));
    // The pointer goes away from the window, which grows under it.
    ASSERT_EQ(run("xdotool mousemove --sync 2500 2000"), 0);
    headless_.pointerLeaves(main_);

    x11test::setResources(observer_, "Xft.dpi:\t192\n");
    headless_.display().changeScale(2);
    headless_.idle();
    scale_ = 2;
    const auto deadline = Clock::now() + patience;
    while (x11test::placeOnScreen(observer_, window_).width() != 668 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const platform::Rect shown = x11test::placeOnScreen(observer_, window_);
    EXPECT_EQ(shown.width(), 668);
    EXPECT_EQ(shown.height(), 472);
    expectSameWindow(window_, main_, "at 192 dpi");

    // Clicks and keys land where the program expects them at the new scale.
    ASSERT_NO_FATAL_FAILURE(appendAndSubmit('7', "answered at 192 dpi"));
    EXPECT_EQ(entryText(), "1007");
}

TEST_F(ProgramOnX11At192Dpi, MenusAndBoxesOpenAtTwiceTheSize) {
    platform::SurfaceId popup = 0;
    Window popupWindow = 0;
    ASSERT_NO_FATAL_FAILURE(openMenu(1, popup, popupWindow));
    HWND popupHandle = nullptr;
    headless_.onGui([&] { popupHandle = platform::windowOfSurface(popup)->handle; });
    expectTwiceTheSize(popupWindow, popupHandle);

    // About, the second of the two items.
    const platform::Pixmap menu = headless_.surfacePixels(popup);
    clickSurface(popupWindow, popup, menu.width / 2, menu.height * 3 / 4);
    const platform::SurfaceId box = surfaceOfKind(platform::SurfaceKind::Dialog);
    ASSERT_NE(box, 0u);
    const Window boxWindow =
        waitForWindow([&](Window w) { return hasWindowType(w, "_NET_WM_WINDOW_TYPE_DIALOG"); });
    ASSERT_NE(boxWindow, 0u);
    expectSamePixels(boxWindow, headless_.surfacePixels(box), "about");
    HWND boxHandle = nullptr;
    headless_.onGui([&] { boxHandle = platform::windowOfSurface(box)->handle; });
    expectTwiceTheSize(boxWindow, boxHandle);

    const HWND ok = headless_.findChild(boxHandle, "BUTTON");
    ASSERT_NE(ok, nullptr);
    const platform::Rect button = headless_.clientArea(ok);
    clickSurface(boxWindow, box, button.left + button.right, button.top + button.bottom);
    waitForWindowCount(1);
    expectSameWindow(window_, main_, "dismissed");
}

TEST(ProgramWithoutX11, SaysWhichDisplayItCouldNotOpen) {
    x11test::ProgramProcess program(LOQUARN_PROGRAM, LOQUARN_RESOURCE_DIR, ":4093");
    ASSERT_GT(program.pid(), 0);
    int status = 0;
    ASSERT_TRUE(program.waitExit(status, patience));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    const std::string message = program.errorOutput();
    EXPECT_NE(message.find("cannot open display"), std::string::npos) << message;
    EXPECT_NE(message.find(":4093"), std::string::npos) << message;
}

TEST(ProgramLosingX11, EndsWithAMessageWhenTheServerGoes) {
    x11test::Xvfb server;
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;
    Display* observer = x11test::openObserver(server.display());
    ASSERT_TRUE(observer);
    x11test::ProgramProcess program(LOQUARN_PROGRAM, LOQUARN_RESOURCE_DIR, server.display());
    const auto deadline = Clock::now() + patience;
    while (x11test::windowsOf(observer, program.pid()).empty() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_FALSE(x11test::windowsOf(observer, program.pid()).empty());
    // The server goes away under the program once it waits for input. The observer goes
    // first: once the server is gone, closing it would end this process too.
    ASSERT_TRUE(x11test::waitUntilPolling(program.pid(), patience)) << program.errorOutput();
    x11test::closeObserver(observer);
    server.kill();

    int status = 0;
    ASSERT_TRUE(program.waitExit(status, patience)) << "the program hangs without its display";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    const std::string message = program.errorOutput();
    EXPECT_NE(message.find("lost the connection"), std::string::npos) << message;
}

}  // namespace
