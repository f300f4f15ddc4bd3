// The entry field on a real X server: its shortcuts and shortcut menu with real X input,
// the clipboard seen by another program, the pointer's shape and the blinking caret.
#include <gtest/gtest.h>

// The program's headers first: Xlib's macros would rewrite names in them.
#include "program_x11.h"

#include "layout_keys.h"
#include "layout_shortcuts.h"

#include <X11/Xcursor/Xcursor.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>

using namespace x11program;

namespace {

// What `xclip -o` prints for the clipboard, as another program pastes it.
std::string clipboardThroughXclip() {
    // An empty string comes back when the pipe can't be opened, and also when xclip fails, since
    // its error text is discarded and its exit status isn't looked at. A test expecting some text
    // then fails on the comparison.
    std::string text;
    FILE* output = popen("xclip -o -selection clipboard 2>/dev/null", "r");
    if (output == nullptr) return text;
    char buffer[256];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, output)) > 0) text.append(buffer, got);
    pclose(output);
    return text;
}

// The pointer's image as the server shows it.
struct CursorImage {
    // A width of zero means that no image was read; themeCursor waits for a width above zero for
    // that reason.
    int width = 0;
    int height = 0;
    int xhot = 0;
    int yhot = 0;
    // Xfixes hands out one unsigned long per pixel, whatever the size of a long, so the copy keeps
    // that type.
    std::vector<unsigned long> pixels;
    bool operator==(const CursorImage& other) const {
        return width == other.width && height == other.height && xhot == other.xhot &&
               yhot == other.yhot && pixels == other.pixels;
    }
};

// Copies the server's image into a value of our own, so it can still be compared after the cursor
// and its window are gone. If the server gives no image, the result keeps its zero size.
CursorImage currentCursor(Display* display) {
    CursorImage image;
    XFixesCursorImage* shown = XFixesGetCursorImage(display);
    if (shown == nullptr) return image;
    image.width = shown->width;
    image.height = shown->height;
    image.xhot = shown->xhot;
    image.yhot = shown->yhot;
    // The pixels lie in the block that XFree releases, so they are copied first.
    image.pixels.assign(shown->pixels, shown->pixels + shown->width * shown->height);
    XFree(shown);
    return image;
}

class EntryFieldOnX11 : public ProgramOnX11 {
  protected:
    // Gives the same right click to the real program and to the headless one, which later
    // comparisons need to be in the same state. Both take x and y within the field; xdotool counts
    // from the window's corner, so the field's own corner is added for it.
    void rightClickField(int x, int y) {
        const platform::Rect client = headless_.clientArea(edit_);
        ASSERT_EQ(run("xdotool mousemove --sync --window " + std::to_string(window_) + " " +
                      std::to_string(client.left + x) + " " + std::to_string(client.top + y) +
                      " click 3"),
                  0);
        headless_.click(edit_, x, y, 3);
    }

    // The image the pointer has over a window of our own whose cursor comes from the
    // theme (or the cursor font) by the name the program uses.
    CursorImage themeCursor(const char* name, unsigned fontShape, int left) {
        // A theme without this name gives None, and the cursor font's shape stands in.
        Cursor cursor = XcursorLibraryLoadCursor(observer_, name);
        if (cursor == None) cursor = XCreateFontCursor(observer_, fontShape);
        const Window probe =
            XCreateSimpleWindow(observer_, DefaultRootWindow(observer_), left, 0, 60, 60, 0, 0, 0);
        XDefineCursor(observer_, probe, cursor);
        // Raised, so that the pointer meets the probe and not a window already there. The XSync
        // matters because xdotool is another client: the server must have the probe and its cursor
        // before the pointer arrives. With left at 100 the pointer goes to 130, 30, the middle of
        // the 60 by 60 probe.
        XMapRaised(observer_, probe);
        XSync(observer_, False);
        // Each probe has its own place: xdotool's --sync waits for the pointer to move.
        EXPECT_EQ(run("xdotool mousemove --sync " + std::to_string(left + 30) + " 30"), 0);
        CursorImage image = waitForCursor([](const CursorImage& i) { return i.width > 0; });
        XDestroyWindow(observer_, probe);
        XFreeCursor(observer_, cursor);
        XSync(observer_, False);
        return image;
    }

    // Reads the image at least once, then every 20 ms until it is wanted or patience runs out. On
    // a timeout the last image is returned, so the caller has to check it again.
    CursorImage waitForCursor(const std::function<bool(const CursorImage&)>& wanted) {
        CursorImage image;
        const auto deadline = Clock::now() + patience;
        do {
            image = currentCursor(observer_);
            if (wanted(image)) return image;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (Clock::now() < deadline);
        return image;
    }

    // Returns what the pointer really shows, which on a timeout differs from expected; the
    // caller's EXPECT_EQ then fails. The check on xdotool is an EXPECT because ASSERT can't be
    // used in a function that returns a value.
    CursorImage cursorOver(HWND hwnd, int x, int y, const CursorImage& expected) {
        const platform::Rect client = headless_.clientArea(hwnd);
        EXPECT_EQ(run("xdotool mousemove --sync --window " + std::to_string(window_) + " " +
                      std::to_string(client.left + x) + " " + std::to_string(client.top + y)),
                  0);
        return waitForCursor([&](const CursorImage& i) { return i == expected; });
    }
};

TEST_F(EntryFieldOnX11, ShiftDeleteCutsForOtherPrograms) {
    click(window_, edit_, 5, 5);
    // From the end of 12345, two Shift+Left select 45, and Shift+Delete cuts it, leaving 123 in
    // the field.
    ASSERT_EQ(run("xdotool type 12345 && xdotool key shift+Left shift+Left shift+Delete"), 0);
    headless_.type("12345");
    headless_.key(VK_LEFT, platform::ShiftKey);
    headless_.key(VK_LEFT, platform::ShiftKey);
    headless_.key(VK_DELETE, platform::ShiftKey);
    expectSameWindow(window_, main_, "cut");
    EXPECT_EQ(clipboardThroughXclip(), "45");
}

TEST_F(EntryFieldOnX11, RightClickThenPastePastesTheClipboard) {
    // A separate process owns the real clipboard, so the paste has to come through the X server.
    // The headless display is given the same text directly.
    const pid_t owner = x11test::startSelectionOwner(server_->display(), "CLIPBOARD", "42");
    ASSERT_GT(owner, 0);
    headless_.onGui(
        [&] { headless_.display().setSelectionText(platform::Selection::Clipboard, "42"); });
    click(window_, edit_, 5, 5);
    ASSERT_EQ(run("xdotool type 7"), 0);
    headless_.type("7");

    rightClickField(40, 10);
    const platform::SurfaceId popup = surfaceOfKind(platform::SurfaceKind::Popup);
    ASSERT_NE(popup, 0u);
    const Window popupWindow =
        waitForWindow([&](Window w) { return hasWindowType(w, "_NET_WM_WINDOW_TYPE_POPUP_MENU"); });
    ASSERT_NE(popupWindow, 0u);
    expectSamePixels(popupWindow, headless_.surfacePixels(popup), "menu");

    // Paste is the fifth item, after Undo, a separator, Cut and Copy.
    platform::Rect paste;
    // The index counts from zero and includes the separator, so Paste is 4.
    headless_.onGui([&] {
        platform::Window* window = platform::windowOfSurface(popup);
        paste = platform::popupItemRect(platform::findMenu(platform::menuOfPopup(window->handle)),
                                        window->client.width(), 4);
    });
    clickSurface(popupWindow, popup, (paste.left + paste.right) / 2,
                 (paste.top + paste.bottom) / 2);
    waitForWindowCount(1);
    // The 42 goes in after the 7 typed before the menu was opened.
    EXPECT_EQ(entryText(), "742");
    expectSameWindow(window_, main_, "pasted");
    kill(owner, SIGKILL);
    waitpid(owner, nullptr, 0);
}

TEST_F(EntryFieldOnX11, DoubleClickThenADigitReplacesTheWord) {
    click(window_, edit_, 5, 5);
    ASSERT_EQ(run("xdotool type '12 345 67'"), 0);
    headless_.type("12 345 67");
    // Measured with the field's own text, x falls after "12 34", inside the word 345.
    int x = 0;
    headless_.onGui([&] {
        HDC dc = GetDC(edit_);
        SIZE size{};
        GetTextExtentPoint32A(dc, "12 34", 5, &size);
        ReleaseDC(edit_, dc);
        x = 2 + size.cx;
    });
    const platform::Rect client = headless_.clientArea(edit_);
    ASSERT_EQ(run("xdotool mousemove --sync --window " + std::to_string(window_) + " " +
                  std::to_string(client.left + x) + " " + std::to_string(client.top + 8) +
                  " click --repeat 2 --delay 80 1 && xdotool type 9"),
              0);
    headless_.pauseBetweenClicks();
    headless_.click(edit_, x, 8);
    headless_.click(edit_, x, 8);
    headless_.type("9");
    // The double click takes the space after the word too: "12 " and "67" remain around the 9,
    // giving "12 967" and not "12 9 67".
    EXPECT_EQ(entryText(), "12 967");
    expectSameWindow(window_, main_, "replaced");
}

// The field's shortcuts on the keys each layout gives their letters, pressed by their place
// on the keyboard, while letters are typed as the layout has them.
TEST_F(EntryFieldOnX11, ShortcutsWorkUnderEveryLayout) {
    // The server serves the suite's next tests too.
    struct UsLayoutAfterwards {
        std::string display;
        ~UsLayoutAfterwards() { x11test::useLayout(display, "us", ""); }
    } usLayoutAfterwards{server_->display()};
    click(window_, edit_, 5, 5);
    for (const layouttest::LayoutShortcuts& layout : layouttest::layoutShortcuts) {
        SCOPED_TRACE(std::string(layout.layout) + " " + layout.variant);
        ASSERT_TRUE(x11test::useLayout(server_->display(), layout.layout, layout.variant));
        // All of it replaced by a digit, which is then copied and pasted after itself.
        ASSERT_TRUE(x11test::pressKeyAt(observer_, layout.a, true));
        ASSERT_TRUE(x11test::pressKeyAt(observer_, "AE01", false, layout.shiftedDigits));
        headless_.key('A', platform::ControlKey);
        headless_.type("1");
        expectSameWindow(window_, main_, "replaced");
        for (const char* place : {layout.a, layout.c})
            ASSERT_TRUE(x11test::pressKeyAt(observer_, place, true));
        ASSERT_TRUE(x11test::pressKeyAt(observer_, "RGHT"));
        ASSERT_TRUE(x11test::pressKeyAt(observer_, layout.v, true));
        headless_.key('A', platform::ControlKey);
        headless_.key('C', platform::ControlKey);
        headless_.key(VK_RIGHT);
        headless_.key('V', platform::ControlKey);
        EXPECT_EQ(entryText(), "11");
        expectSameWindow(window_, main_, "pasted");
        // The paste undone, and a letter typed.
        ASSERT_TRUE(x11test::pressKeyAt(observer_, layout.z, true));
        ASSERT_TRUE(x11test::pressKeyAt(observer_, layout.letter));
        headless_.key('Z', platform::ControlKey);
        if (layout.typed != 0) headless_.type(std::string(1, layout.typed));
        expectSameWindow(window_, main_, "undone");
    }
}

TEST_F(EntryFieldOnX11, ThePointerIsTheThemesIBeamOverTheField) {
    const CursorImage ibeam = themeCursor("xterm", XC_xterm, 0);
    const CursorImage arrow = themeCursor("left_ptr", XC_left_ptr, 100);
    // If both cursors looked alike, the checks below would prove nothing.
    ASSERT_FALSE(ibeam == arrow);
    EXPECT_EQ(cursorOver(edit_, 40, 10, ibeam), ibeam);
    EXPECT_EQ(cursorOver(main_, 20, 150, arrow), arrow);
    // Back over the field, to see the arrow give way to the I-beam again.
    EXPECT_EQ(cursorOver(edit_, 60, 10, ibeam), ibeam);
}

// With the caret blinking as it does for a person.
class BlinkingCaretOnX11 : public EntryFieldOnX11 {
  protected:
    std::vector<std::string> programSettings() const override { return {}; }
};

TEST_F(BlinkingCaretOnX11, TheCaretComesAndGoes) {
    click(window_, edit_, 5, 5);
    const platform::Rect field = headless_.clientArea(edit_);
    int height = 0;
    headless_.onGui([&] {
        TEXTMETRICA metrics{};
        HDC dc = GetDC(edit_);
        GetTextMetricsA(dc, &metrics);
        ReleaseDC(edit_, dc);
        height = metrics.tmHeight;
    });
    const platform::Rect client = headless_.clientArea(main_);
    // The field is empty, so the caret stands at its left end.
    const int x = field.left + 2;
    bool seenShown = false;
    bool seenHidden = false;
    // A bound against hanging only: any two blink periods hold both phases.
    const auto deadline = Clock::now() + patience;
    while (!(seenShown && seenHidden) && Clock::now() < deadline) {
        const platform::Pixmap shown =
            x11test::readWindow(observer_, window_, client.right, client.bottom);
        // A column one pixel wide and as tall as the font counts as the caret only if every pixel
        // is black; anything else counts as the hidden phase.
        const bool caret =
            harness::allPixels(shown, {x, field.top + 1, x + 1, field.top + 1 + height}, 0x000000);
        (caret ? seenShown : seenHidden) = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    // A caret that never blinks leaves seenHidden false, and one never drawn leaves seenShown
    // false.
    EXPECT_TRUE(seenShown);
    EXPECT_TRUE(seenHidden);
}

}  // namespace
