// The program itself on real Wayland compositors: started as a person starts it, driven
// with real input (swaymsg moving the seat's pointer, wtype typing), and its windows'
// pixels, as grim reads them from the output, compared with what the same steps draw on
// the headless display.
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
#include "png.h"
#include "program_process.h"
#include "window.h"

namespace {

using Clock = std::chrono::steady_clock;

// A bound against hanging only: nothing here measures speed.
constexpr auto patience = std::chrono::seconds(15);

const platform::Pixel backgroundPixel = 0xBDFCFB;

std::string testName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? info->name() : "test";
    for (char& c : name)
        if (c == '/') c = '-';
    return name;
}

std::unique_ptr<x11test::ProgramProcess> startProgram(const wltest::Compositor& compositor) {
    std::vector<std::string> settings = compositor.clientSettings();
    settings.push_back("LOQUARN_BACKEND=wayland");
    return std::make_unique<x11test::ProgramProcess>(LOQUARN_PROGRAM, LOQUARN_RESOURCE_DIR, "",
                                                     x11test::ProgramProcess::Options{settings});
}

void expectExit(x11test::ProgramProcess& program, int code) {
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
    explicit ProgramOnSway(int scale = 1)
        : sway_(wltest::Compositor::Kind::Sway, scale),
          headless_(harness::runProgram, "",
                    std::make_unique<platform::HeadlessBackend>(1920 * scale, 1080 * scale, scale)),
          scale_(scale) {}

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(sway_.start(error)) << error;
        program_ = startProgram(sway_);
        ASSERT_GT(program_->pid(), 0);
        main_window_ = waitForToplevel(0);
        ASSERT_NE(main_window_.id, 0) << program_->errorOutput();
        ASSERT_NE(main_, nullptr);
        // Shells find the desktop entry, and so the icon, through the application id.
        EXPECT_EQ(main_window_.appId, "org.example.loQuarn");
        EXPECT_EQ(main_window_.title, "loQuarn");
        expectSameWindow(main_window_.place, main_, "start");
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
        for (platform::SurfaceId surface : headless_.display().surfaces()) {
            const platform::HeadlessBackend::SurfaceState state =
                headless_.display().surface(surface);
            if (state.settings.kind == kind && state.visible) return surface;
        }
        return 0;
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
        int different = 0;
        for (size_t i = 0; i < std::min(shown.pixels.size(), expected.pixels.size()); ++i)
            different += shown.pixels[i] != expected.pixels[i];
        const std::string base =
            std::string(LOQUARN_WAYLAND_OUTPUT_DIR) + "/" + testName() + "-" + step;
        platform::writePng(base + "-wayland.png", shown);
        platform::writePng(base + "-headless.png", expected);
        ADD_FAILURE() << step << ": " << different
                      << " pixels differ from the headless render; see " << base << "-*.png";
    }

    void expectSameWindow(const platform::Rect& place, HWND hwnd, const char* step) {
        expectSamePixels(place, headless_.surfacePixels(headless_.surfaceOf(hwnd)), step);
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
            [&] { bar = platform::menuBarItemRect(platform::findWindow(main_), barItem); });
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

struct Paste {
    const char* name;
    const char* copy;  // the wl-copy options
    platform::Selection which;
    bool middleClick;  // else Ctrl+V
};

class ProgramPaste : public ProgramOnSway, public ::testing::WithParamInterface<Paste> {};

TEST_P(ProgramPaste, StopsAtTheLimit) {
    const Paste& paste = GetParam();
    ASSERT_EQ(sway_.run(std::string("timeout 10 wl-copy ") + paste.copy + " 12345678901234"), 0);
    headless_.onGui([&] { headless_.display().setSelectionText(paste.which, "12345678901234"); });
    click(edit_, 5, 5);
    if (paste.middleClick) {
        click(edit_, 5, 5, 2);
    } else {
        keys("-M ctrl v -m ctrl");
        headless_.key('V', platform::ControlKey);
    }
    expectSameWindow(main_window_.place, main_, "pasted");
    EXPECT_EQ(entryText(), "123456789");
    click(submit_, 40, 10);
    expectSameWindow(main_window_.place, main_, "submitted");
}

INSTANTIATE_TEST_SUITE_P(
    Selections, ProgramPaste,
    ::testing::Values(Paste{"ClipboardWithCtrlV", "", platform::Selection::Clipboard, false},
                      Paste{"PrimaryWithTheMiddleButton", "--primary", platform::Selection::Primary,
                            true}),
    [](const ::testing::TestParamInfo<Paste>& info) { return std::string(info.param.name); });

// Text with a character that Windows-1252 lacks is refused whole, not altered.
TEST_F(ProgramOnSway, PastingTextWindows1252LacksChangesNothing) {
    ASSERT_EQ(sway_.run("timeout 10 wl-copy '12\u0142' && timeout 10 wl-paste -n >/dev/null"), 0);
    click(edit_, 5, 5);
    keys("-M ctrl v -m ctrl 3");
    headless_.type("3");
    EXPECT_EQ(entryText(), "3");
    expectSameWindow(main_window_.place, main_, "refused");
}

TEST_F(ProgramOnSway, CopiedTextIsServedInEveryTypeAndWhileABoxIsOpen) {
    click(edit_, 5, 5);
    keys("97 -M shift -k Home -m shift -M ctrl c -m ctrl");
    headless_.type("97");
    headless_.key(VK_HOME, platform::ShiftKey);
    headless_.key('C', platform::ControlKey);
    for (const char* type : {"text/plain;charset=utf-8", "UTF8_STRING", "STRING", "TEXT"})
        EXPECT_EQ(pasted(type), "97") << type;

    // The Help menu's items: Help, then About.
    for (const int item : {0, 1}) {
        SCOPED_TRACE(item == 0 ? "Help" : "About");
        chooseMenuItem(1, item, 2);
        const platform::SurfaceId box = surfaceOfKind(platform::SurfaceKind::Dialog);
        ASSERT_NE(box, 0u);
        const wltest::Toplevel boxWindow = waitForToplevel(main_window_.id);
        ASSERT_NE(boxWindow.id, 0);
        expectSamePixels(boxWindow.place, headless_.surfacePixels(box),
                         item == 0 ? "help" : "about");

        EXPECT_EQ(pasted("text/plain;charset=utf-8"), "97");

        HWND boxHandle = nullptr;
        headless_.onGui([&] { boxHandle = platform::windowOfSurface(box)->handle; });
        const HWND ok = headless_.findChild(boxHandle, "BUTTON");
        ASSERT_NE(ok, nullptr);
        const platform::Rect button = headless_.clientArea(ok);
        clickSurface(boxWindow.place, box, (button.left + button.right) / 2 * scale_,
                     (button.top + button.bottom) / 2 * scale_);
        // The box goes away, leaving the main window alone.
        waitForToplevelCount(1);
        expectSameWindow(main_window_.place, main_, "dismissed");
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
    const platform::SurfaceId box = surfaceOfKind(platform::SurfaceKind::Dialog);
    ASSERT_NE(box, 0u);
    const wltest::Toplevel boxWindow = waitForToplevel(main_window_.id);
    ASSERT_NE(boxWindow.id, 0);
    expectSamePixels(boxWindow.place, headless_.surfacePixels(box), "help");
}

// Shift+Delete cuts the selected part of the entry for other programs.
TEST_F(ProgramOnSway, ShiftDeleteCutsForOtherPrograms) {
    click(edit_, 5, 5);
    keys("12345 -M shift -k Left -k Left -k Delete -m shift");
    headless_.type("12345");
    headless_.key(VK_LEFT, platform::ShiftKey);
    headless_.key(VK_LEFT, platform::ShiftKey);
    headless_.key(VK_DELETE, platform::ShiftKey);
    expectSameWindow(main_window_.place, main_, "cut");
    EXPECT_EQ(pasted("text/plain;charset=utf-8"), "45");
}

// The field's shortcut menu opens where it was clicked, inside the window rather than under
// the menu bar, and its Paste pastes the clipboard.
TEST_F(ProgramOnSway, RightClickThenPastePastesTheClipboard) {
    ASSERT_EQ(sway_.run("timeout 10 wl-copy 42"), 0);
    headless_.onGui(
        [&] { headless_.display().setSelectionText(platform::Selection::Clipboard, "42"); });
    click(edit_, 5, 5);
    keys("7");
    headless_.type("7");

    click(edit_, 40, 10, 3);
    const platform::SurfaceId popup = surfaceOfKind(platform::SurfaceKind::Popup);
    ASSERT_NE(popup, 0u);
    const platform::Rect place = placeOf(popup);
    expectSamePixels(place, headless_.surfacePixels(popup), "menu");

    // Paste is the fifth item, after Undo, a separator, Cut and Copy.
    platform::Rect paste;
    headless_.onGui([&] {
        platform::Window* window = platform::windowOfSurface(popup);
        paste = platform::popupItemRect(platform::findMenu(platform::menuOfPopup(window->handle)),
                                        window->client.width(), 4);
    });
    clickSurface(place, popup, (paste.left + paste.right) / 2 * scale_,
                 (paste.top + paste.bottom) / 2 * scale_);
    ASSERT_EQ(surfaceOfKind(platform::SurfaceKind::Popup), 0u);
    EXPECT_EQ(entryText(), "742");
    expectSameWindow(main_window_.place, main_, "pasted");
}

// The pointer is the I-beam over the entry field and the arrow elsewhere, as the core
// asks. sway draws the cursor into the output: a cursor's shape is where the pixels around
// the pointer differ from the same pixels with the pointer away.
TEST_F(ProgramOnSway, ThePointerIsAnIBeamOverTheFieldAndAnArrowElsewhere) {
    // The changed pixels within their bounding box: the compositor may draw the cursor a
    // pixel off from one place to the next.
    struct Shape {
        int width = 0;
        int height = 0;
        std::vector<bool> changed;
        bool operator==(const Shape& o) const {
            return width == o.width && height == o.height && changed == o.changed;
        }
        bool drawn() const { return std::count(changed.begin(), changed.end(), true) > 20; }
    };
    auto shapeAt = [&](HWND window, int x, int y) {
        const platform::Rect client = headless_.clientArea(window);
        const int left = main_window_.place.left + client.left + x;
        const int top = main_window_.place.top + client.top + y;
        const int size = 48;
        const platform::Rect around{left - size / 2, top - size / 2, left + size / 2,
                                    top + size / 2};
        platform::Pixmap away;
        platform::Pixmap under;
        EXPECT_TRUE(wltest::capture(sway_, around, away));
        EXPECT_EQ(sway_.run("timeout 10 swaymsg -q 'seat seat0 cursor set " + std::to_string(left) +
                            " " + std::to_string(top) + "'"),
                  0);
        EXPECT_TRUE(wltest::capture(sway_, around, under));
        EXPECT_EQ(sway_.run("timeout 10 swaymsg -q 'seat seat0 cursor set 1279 799'"), 0);
        auto changed = [&](int column, int row) {
            const size_t i = static_cast<size_t>(row) * size + column;
            return i < away.pixels.size() && i < under.pixels.size() &&
                   away.pixels[i] != under.pixels[i];
        };
        int boxLeft = size, boxTop = size, boxRight = 0, boxBottom = 0;
        for (int row = 0; row < size; ++row)
            for (int column = 0; column < size; ++column)
                if (changed(column, row)) {
                    boxLeft = std::min(boxLeft, column);
                    boxTop = std::min(boxTop, row);
                    boxRight = std::max(boxRight, column + 1);
                    boxBottom = std::max(boxBottom, row + 1);
                }
        Shape shape;
        shape.width = std::max(0, boxRight - boxLeft);
        shape.height = std::max(0, boxBottom - boxTop);
        for (int row = boxTop; row < boxBottom; ++row)
            for (int column = boxLeft; column < boxRight; ++column)
                shape.changed.push_back(changed(column, row));
        return shape;
    };
    // The cursor follows the core's wish a moment after the pointer arrives.
    auto waitForShape = [&](HWND window, int x, int y,
                            const std::function<bool(const Shape&)>& wanted) {
        Shape shape;
        const auto deadline = Clock::now() + patience;
        do {
            shape = shapeAt(window, x, y);
            if (wanted(shape)) return shape;
        } while (Clock::now() < deadline);
        return shape;
    };

    // Two places on the plain background: the same arrow.
    const Shape arrow = waitForShape(main_, 60, 150, [](const Shape& s) { return s.drawn(); });
    ASSERT_TRUE(arrow.drawn());
    EXPECT_TRUE(waitForShape(main_, 300, 190, [&](const Shape& s) { return s == arrow; }) == arrow);
    // In the empty field an I-beam: a shape much narrower than the arrow, whatever lies
    // under it, and the same at two places.
    auto narrow = [&](const Shape& s) { return s.drawn() && s.width * 3 < arrow.width * 2; };
    const Shape ibeam = waitForShape(edit_, 40, 10, narrow);
    EXPECT_TRUE(narrow(ibeam)) << ibeam.width << " pixels wide, the arrow " << arrow.width;
    EXPECT_TRUE(waitForShape(edit_, 60, 10, [&](const Shape& s) { return s == ibeam; }) == ibeam);
    // And back to the arrow off the field.
    EXPECT_TRUE(waitForShape(main_, 60, 150, [&](const Shape& s) { return s == arrow; }) == arrow);
}

// F10 takes the menu bar, the arrows walk it and open a menu, Enter chooses: the menu's
// grab then comes from a key, not a click.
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
    const platform::SurfaceId box = surfaceOfKind(platform::SurfaceKind::Dialog);
    ASSERT_NE(box, 0u);
    const wltest::Toplevel boxWindow = waitForToplevel(main_window_.id);
    ASSERT_NE(boxWindow.id, 0);
    expectSamePixels(boxWindow.place, headless_.surfacePixels(box), "help");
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
    const platform::SurfaceId box = surfaceOfKind(platform::SurfaceKind::Dialog);
    ASSERT_NE(box, 0u);
    const wltest::Toplevel boxWindow = waitForToplevel(main_window_.id);
    ASSERT_NE(boxWindow.id, 0);
    expectSamePixels(boxWindow.place, headless_.surfacePixels(box), "about");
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

// With no server-side decorations, libdecor draws the frame: the title bar lies just above
// the drawn area, which shows what the headless display shows.
TEST(ProgramOnWeston, ComesUpInLibdecorsFrameAndAnswers) {
    wltest::Compositor weston(wltest::Compositor::Kind::Weston);
    std::string error;
    ASSERT_TRUE(weston.start(error)) << error;
    harness::Session headless;
    const platform::Pixmap expected =
        headless.surfacePixels(headless.surfaceOf(headless.mainWindow()));

    auto screenshot = [&](platform::Pixmap& image) {
        const std::string directory = weston.runtimeDirectory() + "/shots";
        weston.run("rm -rf '" + directory + "' && mkdir '" + directory + "' && cd '" + directory +
                   "' && timeout 10 weston-screenshooter >/dev/null 2>&1");
        const std::string name = weston.output("ls '" + directory + "' | head -n 1");
        return !name.empty() &&
               platform::readPng(directory + "/" + name.substr(0, name.find('\n')), image);
    };
    platform::Pixmap desktop;
    ASSERT_TRUE(screenshot(desktop));

    auto program = startProgram(weston);
    // Weston places windows where it likes: the test looks for the drawn area.
    platform::Rect found;
    const auto deadline = Clock::now() + patience;
    platform::Pixmap shown;
    while (found.empty() && Clock::now() < deadline) {
        if (screenshot(shown)) {
            for (int y = 0; y + expected.height <= shown.height && found.empty(); ++y)
                for (int x = 0; x + expected.width <= shown.width && found.empty(); ++x) {
                    bool same = true;
                    for (int row = 0; row < expected.height && same; ++row)
                        same = std::equal(expected.row(row), expected.row(row) + expected.width,
                                          shown.row(y + row) + x,
                                          [](platform::Pixel a, platform::Pixel b) {
                                              return a == (b & 0xFFFFFF);
                                          });
                    if (same) found = {x, y, x + expected.width, y + expected.height};
                }
        }
        if (found.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_FALSE(found.empty()) << "the window's pixels are nowhere on the output; "
                                << program->errorOutput();
    // The strip above the drawn area is the frame's title bar, not the desktop.
    ASSERT_GE(found.top, 20);
    int changed = 0;
    const platform::Rect titleBar{found.left, found.top - 20, found.right, found.top};
    for (int y = titleBar.top; y < titleBar.bottom; ++y)
        for (int x = titleBar.left; x < titleBar.right; ++x)
            changed += (shown.at(x, y) & 0xFFFFFF) != (desktop.at(x, y) & 0xFFFFFF);
    EXPECT_GT(changed, titleBar.width() * titleBar.height() * 3 / 4)
        << "no title bar above the window";

    // Still in its event loop: it notices the compositor going and ends as it should.
    weston.kill();
    expectExit(*program, 1);
}

}  // namespace
