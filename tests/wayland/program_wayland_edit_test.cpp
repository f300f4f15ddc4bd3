// The program on a headless sway, its entry field against other programs: pastes, copies
// served in every type, the shortcut menu, Shift+Delete and the pointer's shapes.
#include "program_wayland.h"

#include "layout_shortcuts.h"

namespace waylandprogram {
namespace {

struct Paste {
    const char* name;
    const char* copy;  // the wl-copy options
    platform::Selection which;
    bool middleClick;  // else Ctrl+V
};

// Names the case in the test's output, which would show its bytes otherwise.
void PrintTo(const Paste& c, std::ostream* os) {
    *os << c.name;
}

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
    typeAndCopy("97");
    for (const char* type : {"text/plain;charset=utf-8", "UTF8_STRING", "STRING", "TEXT"})
        EXPECT_EQ(pasted(type), "97") << type;

    // The Help menu's items: Help, then About.
    for (const int item : {0, 1}) {
        SCOPED_TRACE(item == 0 ? "Help" : "About");
        chooseMenuItem(1, item, 2);
        platform::SurfaceId box = 0;
        wltest::Toplevel boxWindow;
        ASSERT_NO_FATAL_FAILURE(expectBoxShown(item == 0 ? "help" : "about", box, boxWindow));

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

// Presses keys by their place from a keyboard of `layout`, as a person whose keyboard is set
// to that layout.
void pressUnder(const wltest::Compositor& sway, const layouttest::LayoutShortcuts& layout,
                const std::vector<std::string>& keys) {
    std::string command = std::string("timeout 10 " LOQUARN_LAYOUT_KEYBOARD " ") + layout.layout +
                          " '" + layout.variant + "'";
    for (const std::string& key : keys) command += " " + key;
    ASSERT_EQ(sway.run(command), 0);
}

// The field's shortcuts on the keys each layout gives their letters, while letters are typed
// as the layout has them.
TEST_F(ProgramOnSway, ShortcutsWorkUnderEveryLayout) {
    click(edit_, 5, 5);
    for (const layouttest::LayoutShortcuts& layout : layouttest::layoutShortcuts) {
        SCOPED_TRACE(std::string(layout.layout) + " " + layout.variant);
        const std::string ctrl = "ctrl+";
        // All of it replaced by a digit, which is then copied and pasted after itself.
        ASSERT_NO_FATAL_FAILURE(pressUnder(
            sway_, layout, {ctrl + layout.a, layout.shiftedDigits ? "shift+AE01" : "AE01"}));
        headless_.key('A', platform::ControlKey);
        headless_.type("1");
        expectSameWindow(main_window_.place, main_, "replaced");
        ASSERT_NO_FATAL_FAILURE(
            pressUnder(sway_, layout, {ctrl + layout.a, ctrl + layout.c, "RGHT", ctrl + layout.v}));
        headless_.key('A', platform::ControlKey);
        headless_.key('C', platform::ControlKey);
        headless_.key(VK_RIGHT);
        headless_.key('V', platform::ControlKey);
        EXPECT_EQ(entryText(), "11");
        expectSameWindow(main_window_.place, main_, "pasted");
        // The paste undone, and a letter typed.
        ASSERT_NO_FATAL_FAILURE(pressUnder(sway_, layout, {ctrl + layout.z, layout.letter}));
        headless_.key('Z', platform::ControlKey);
        if (layout.typed != 0) headless_.type(std::string(1, layout.typed));
        expectSameWindow(main_window_.place, main_, "undone");
    }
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

}  // namespace
}  // namespace waylandprogram
