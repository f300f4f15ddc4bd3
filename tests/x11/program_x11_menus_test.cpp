// The program's menus on a real X server, bare and under window managers: letters and the
// bell another client hears, the window menu on Alt+Space and what it asks of the manager,
// the smallest size the manager is told, and the box taking the activation back.
#include "program_x11.h"

#include <X11/XKBlib.h>

namespace {

using namespace x11program;

// The bell as another client hears it: XKB's bell notifications on a connection of its own.
class BellCounter {
  public:
    explicit BellCounter(const std::string& display) {
        display_ = XOpenDisplay(display.c_str());
        int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
        if (display_ == nullptr ||
            !XkbQueryExtension(display_, &opcode, &eventBase_, &error, &major, &minor))
            return;
        XkbSelectEvents(display_, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
        XSync(display_, False);
        ready_ = true;
    }
    ~BellCounter() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    BellCounter(const BellCounter&) = delete;
    BellCounter& operator=(const BellCounter&) = delete;

    bool ready() const { return ready_; }

    // The bells rung so far: every request the server took before this call is counted.
    int heard() {
        XSync(display_, False);
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == eventBase_ &&
                reinterpret_cast<XkbAnyEvent*>(&event)->xkb_type == XkbBellNotify)
                ++count_;
        }
        return count_;
    }

    // Waits until `count` bells have rung; the count then.
    int waitFor(int count) {
        const auto deadline = Clock::now() + patience;
        while (heard() < count && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return count_;
    }

  private:
    Display* display_ = nullptr;
    int eventBase_ = 0;
    int count_ = 0;
    bool ready_ = false;
};

class MenusOnX11 : public ProgramOnX11 {
  protected:
    Window popupWindow() {
        for (Window window : x11test::windowsOf(observer_, program_->pid()))
            if (hasWindowType(window, "_NET_WM_WINDOW_TYPE_POPUP_MENU")) return window;
        return 0;
    }

    // Waits until an open menu is shown, or is gone.
    bool waitForPopup(bool shown) {
        const auto deadline = Clock::now() + patience;
        while ((popupWindow() != 0) != shown && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return (popupWindow() != 0) == shown;
    }
};

struct LetterStep {
    const char* keys;  // for xdotool key
    int bells;         // the bells heard once the keys are taken
    bool popupOpen;    // a menu shown afterwards
};

// The program's menus have no access keys: a letter in them, after F10 on the bar, or with
// Alt on the window rings the bell. The field's shortcut menu chooses by its access keys.
TEST_F(MenusOnX11, LettersRingTheBellOrChooseByAccessKey) {
    BellCounter bells(server_->display());
    ASSERT_TRUE(bells.ready());
    const LetterStep barSteps[] = {
        {"F10 h", 1, false},  // the bar selected, Help has no access key
        {"Down", 1, true},    // File opens: the bar had kept the keyboard
        {"e", 2, true},       // Exit has none either: the menu stays
        {"alt+e", 3, true},   // nor with Alt
        {"Escape Escape", 3, false},
        {"alt+h", 4, false},  // Alt and a letter on the window
    };
    for (const LetterStep& step : barSteps) {
        SCOPED_TRACE(step.keys);
        ASSERT_EQ(run(std::string("xdotool key ") + step.keys), 0);
        EXPECT_TRUE(waitForPopup(step.popupOpen));
        EXPECT_EQ(bells.waitFor(step.bells), step.bells);
    }
    EXPECT_TRUE(program_->running());
    waitForWindowCount(1);

    click(window_, edit_, 5, 5);
    ASSERT_EQ(run("xdotool type 97"), 0);
    const LetterStep fieldSteps[] = {
        {"shift+F10 q", 5, true},  // no item's access key
        {"a", 5, false},           // Select &All
        {"End", 5, false},         // nothing selected: Select All can apply again
        {"shift+F10 alt+q", 6, true},
        {"alt+a", 6, false},
    };
    for (const LetterStep& step : fieldSteps) {
        SCOPED_TRACE(step.keys);
        ASSERT_EQ(run(std::string("xdotool key ") + step.keys), 0);
        EXPECT_TRUE(waitForPopup(step.popupOpen));
        EXPECT_EQ(bells.waitFor(step.bells), step.bells);
    }
    // Select All was chosen: another program reads the whole field once it is copied.
    ASSERT_EQ(run("xdotool key ctrl+c"), 0);
    std::string copied;
    EXPECT_TRUE(x11test::requestSelection(observer_, "CLIPBOARD", copied));
    EXPECT_EQ(copied, "97");
    EXPECT_EQ(bells.heard(), 6);
}

// Escape in a menu opened by a click backs out to its bar item, which keeps the keyboard:
// Down opens the menu again, and a second Escape leaves.
TEST_F(MenusOnX11, EscapeAfterAClickBacksOutToTheBar) {
    platform::SurfaceId popup = 0;
    Window shown = 0;
    ASSERT_NO_FATAL_FAILURE(openMenu(1, popup, shown));
    ASSERT_EQ(run("xdotool key Escape"), 0);
    headless_.key(VK_ESCAPE);
    EXPECT_TRUE(waitForPopup(false));
    expectSameWindow(window_, main_, "bar-selected");
    ASSERT_EQ(run("xdotool key Down"), 0);
    headless_.key(VK_DOWN);
    ASSERT_TRUE(waitForPopup(true));
    popup = surfaceOfKind(platform::SurfaceKind::Popup);
    ASSERT_NE(popup, 0u);
    expectSamePixels(popupWindow(), headless_.surfacePixels(popup), "reopened");
    ASSERT_EQ(run("xdotool key Escape Escape"), 0);
    headless_.key(VK_ESCAPE);
    headless_.key(VK_ESCAPE);
    EXPECT_TRUE(waitForPopup(false));
    expectSameWindow(window_, main_, "left");
}

// Alt+Space shows the window menu as the headless display draws it; Close ends with 0.
TEST_F(MenusOnX11, AltSpaceShowsTheWindowMenuAndCloseEndsWithZero) {
    ASSERT_EQ(run("xdotool key alt+space"), 0);
    headless_.key(VK_SPACE, platform::AltKey);
    ASSERT_TRUE(waitForPopup(true));
    const platform::SurfaceId popup = surfaceOfKind(platform::SurfaceKind::Popup);
    ASSERT_NE(popup, 0u);
    expectSamePixels(popupWindow(), headless_.surfacePixels(popup), "window-menu");
    // Up from no item goes round to Close.
    ASSERT_EQ(run("xdotool key Up Return"), 0);
    expectExitCodeZero();
}

// The manager is asked for its keyboard move and size, and to minimize, as another client
// listening on the root window sees the requests.
TEST_F(MenusOnX11, WindowMenuItemsAskTheManager) {
    Display* listener = XOpenDisplay(server_->display().c_str());
    ASSERT_NE(listener, nullptr);
    XSelectInput(listener, DefaultRootWindow(listener), SubstructureNotifyMask);
    XSync(listener, False);
    const Atom moveResize = XInternAtom(listener, "_NET_WM_MOVERESIZE", False);
    const Atom changeState = XInternAtom(listener, "WM_CHANGE_STATE", False);
    struct Request {
        const char* keys;
        Atom type;
        long value;  // the direction, or the state asked for
    };
    const Request requests[] = {{"alt+space m", moveResize, 10},
                                {"alt+space s", moveResize, 9},
                                {"alt+space n", changeState, IconicState}};
    for (const Request& request : requests) {
        SCOPED_TRACE(request.keys);
        ASSERT_EQ(run(std::string("xdotool key ") + request.keys), 0);
        bool seen = false;
        const auto deadline = Clock::now() + patience;
        while (!seen && Clock::now() < deadline) {
            while (!seen && XPending(listener) > 0) {
                XEvent event;
                XNextEvent(listener, &event);
                seen = event.type == ClientMessage && event.xclient.window == window_ &&
                       event.xclient.message_type == request.type &&
                       event.xclient.data.l[request.type == moveResize ? 2 : 0] == request.value;
            }
            if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(seen);
        EXPECT_TRUE(waitForPopup(false));
    }
    XCloseDisplay(listener);
}

// The smallest size, as the manager reads it: the minimum tracking size, 136 × 39 with the
// frame, leaves a drawn area of 120 × 1.
TEST_F(MenusOnX11, TheManagerIsToldTheMinimumSize) {
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(observer_, window_, &hints, &supplied));
    EXPECT_TRUE(hints.flags & PMinSize);
    EXPECT_EQ(hints.min_width, 136 - 2 * 8);
    EXPECT_EQ(hints.min_height, 1);
}

// Under a window manager a click on the main window while a box is open makes the manager
// activate it; the box takes the activation back and answers Return.
class UnderAManager : public MenusOnX11 {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(launch());
        ASSERT_EQ(run("xdotool windowactivate --sync " + std::to_string(window_) + " 2>/dev/null"),
                  0);
    }

    void clickTheOwnerThenReturn() {
        chooseMenuItem(1, 0, 2);
        const Window box =
            waitForWindow([&](Window w) { return hasWindowType(w, "_NET_WM_WINDOW_TYPE_DIALOG"); });
        ASSERT_NE(box, 0u);
        waitForWindowCount(2);
        // The click lands on the main window beside the box, which sits over its middle.
        ASSERT_EQ(
            run("xdotool mousemove --sync --window " + std::to_string(window_) + " 10 60 click 1"),
            0);
        ASSERT_EQ(run("xdotool key Return"), 0);
        waitForWindowCount(1);
        EXPECT_TRUE(program_->running());
    }
};

class MenusUnderIceWm : public UnderAManager {
  protected:
    static void SetUpTestSuite() { startServer("1280x1024x24", true); }
};

class MenusUnderOpenbox : public UnderAManager {
  protected:
    static void SetUpTestSuite() {
        startServer("1280x1024x24", true, x11test::WindowManager::Kind::Openbox);
    }
};

TEST_F(MenusUnderIceWm, TheBoxTakesTheActivationBackAndAnswersReturn) {
    clickTheOwnerThenReturn();
}

TEST_F(MenusUnderOpenbox, TheBoxTakesTheActivationBackAndAnswersReturn) {
    clickTheOwnerThenReturn();
}

// IceWM keeps Alt+Space for its own window menu: the key never reaches the program, whose
// window menu stays shut while IceWM's is up.
TEST_F(MenusUnderIceWm, AManagerThatBindsAltSpaceKeepsIt) {
    auto viewable = [&] {
        std::vector<Window> shown;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(observer_, DefaultRootWindow(observer_), &root, &parent, &children, &count))
            return shown;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(observer_, children[i], &attributes) &&
                attributes.map_state == IsViewable && attributes.override_redirect)
                shown.push_back(children[i]);
        }
        if (children) XFree(children);
        return shown;
    };
    const std::vector<Window> before = viewable();
    ASSERT_EQ(run("xdotool key alt+space"), 0);
    Window managersMenu = 0;
    const auto deadline = Clock::now() + patience;
    while (managersMenu == 0 && Clock::now() < deadline) {
        for (Window window : viewable())
            if (std::find(before.begin(), before.end(), window) == before.end())
                managersMenu = window;
        if (managersMenu == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(managersMenu, 0u) << "IceWM showed no menu of its own";
    EXPECT_EQ(popupWindow(), 0u);
    ASSERT_EQ(run("xdotool key Escape"), 0);
    waitForWindowCount(1);
    EXPECT_EQ(popupWindow(), 0u);
}

// Under IceWM, dragging the frame's corner to make the window smaller than its minimum
// size stops at it.
TEST_F(MenusUnderIceWm, DraggingTheFrameStopsAtTheMinimumSize) {
    const platform::Rect content = x11test::placeOnScreen(observer_, window_);
    // The corner of the frame, just outside the drawn area, dragged far up and left.
    const std::string corner =
        std::to_string(content.right + 2) + " " + std::to_string(content.bottom + 2);
    const std::string halfway = std::to_string((content.left + content.right) / 2) + " " +
                                std::to_string((content.top + content.bottom) / 2);
    const std::string target =
        std::to_string(content.left + 40) + " " + std::to_string(content.top + 30);
    // Step by step, as a hand drags: the manager takes the press before the motion.
    for (const std::string& step :
         {"mousemove --sync " + corner, std::string("mousedown 1"), "mousemove --sync " + halfway,
          "mousemove --sync " + target, std::string("mouseup 1")})
        ASSERT_EQ(run("xdotool " + step), 0);
    XWindowAttributes attributes{};
    const auto deadline = Clock::now() + patience;
    while (XGetWindowAttributes(observer_, window_, &attributes) &&
           attributes.width == content.width() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(attributes.width, 136 - 2 * 8);
    EXPECT_LT(attributes.height, content.height());
}

}  // namespace
