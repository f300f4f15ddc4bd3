// The entry field's shortcut menu: opened with the right button, Shift+F10 or the Menu
// key, its items greyed where they cannot apply, and each item doing what it says.
#include <gtest/gtest.h>

#include "edit_steps.h"
#include "font.h"
#include "menu.h"
#include "window.h"

using controls::ControlHost;
using namespace controls::steps;
using platform::ControlKey;
using platform::ShiftKey;

namespace {

// The values are positions in the popup; 1 and 6 are missing because separators stand there. The
// same numbers index itemNames and the menu's items, so a change of order has to be made in both
// lists.
enum Item { Undo = 0, Cut = 2, Copy = 3, Paste = 4, Delete = 5, SelectAll = 7 };
const Item allItems[] = {Undo, Cut, Copy, Paste, Delete, SelectAll};
const char* const itemNames[] = {"Undo", "", "Cut", "Copy", "Paste", "Delete", "", "Select All"};

constexpr platform::Pixel greyedText = 0x6D6D6D;

// Counts the pixels whose low byte is below 0x6D, so black counts and the grey itself does not.
// One byte is enough for neutral greys, whose three bytes are equal. The area's right and bottom
// edges are left out.
int darkerThanGrey(const platform::Pixmap& pixels, const platform::Rect& area) {
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if ((pixels.at(x, y) & 0xFF) < (greyedText & 0xFF)) ++count;
    return count;
}

// "#32768" is the window class of popup menus on Windows; the tests take a null result to mean
// that no menu is open.
HWND openMenu(harness::Session& session) {
    return session.findTopLevel("#32768");
}

// Null when no popup is open. greyed() reads through the result unchecked, so a test has to assert
// that the menu is open before asking about an item.
platform::Menu* menuShown(harness::Session& session) {
    HWND popup = openMenu(session);
    return popup != nullptr ? platform::findMenu(platform::menuOfPopup(popup)) : nullptr;
}

// The item's band in the popup's client area.
platform::Rect itemBand(harness::Session& session, int index) {
    HWND popup = openMenu(session);
    RECT client;
    GetClientRect(popup, &client);
    return platform::popupItemRect(menuShown(session), client.right, index);
}

void clickItem(harness::Session& session, int index) {
    platform::Rect band = itemBand(session, index);
    session.click(openMenu(session), (band.left + band.right) / 2, (band.top + band.bottom) / 2);
}

bool greyed(harness::Session& session, int index) {
    return (menuShown(session)->items[static_cast<size_t>(index)].flags & MF_GRAYED) != 0;
}

// Button 3 is the right one. The y of 8 is repeated where a test works out the menu's expected
// corner.
void rightClick(ControlHost& host, int x = 20) {
    host.session().click(host.control(), x, 8, 3);
}

TEST(EditMenu, ItemsInTheirOrderWithSeparators) {
    ControlHost host(entryField);
    rightClick(host);
    platform::Menu* menu = menuShown(host.session());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->items.size(), 8u);
    for (size_t i = 0; i < menu->items.size(); ++i) {
        SCOPED_TRACE(i);
        bool separator = *itemNames[i] == '\0';
        EXPECT_EQ((menu->items[i].flags & MF_SEPARATOR) != 0, separator);
        if (!separator) {
            EXPECT_EQ(platform::itemLabel(menu->items[i].text), itemNames[i]);
        }
    }
    host.session().key(VK_ESCAPE);
    EXPECT_EQ(openMenu(host.session()), nullptr);
    EXPECT_EQ(host.session().focus(), host.control());
}

// The clipboard is set first, then the steps run, then the item is clicked; text, start, end and
// clipboardAfter are what must be left.
struct ItemCase {
    const char* name;
    const char* clipboard;
    std::vector<Step> steps;
    Item item;
    std::string text;
    DWORD start;
    DWORD end;
    std::string clipboardAfter;
};

TEST(EditMenu, EachItemDoesItsWork) {
    // entryField's limit is 9, so with six characters typed only "678" of "6789" fits and the
    // caret ends at 9. Undo after a paste takes "12345" back to "123", not to an empty field, so
    // the paste has to be an undo step of its own.
    const ItemCase cases[] = {
        {"undo", "", {typed("123")}, Undo, "", 0, 0, ""},
        {"undo after a paste",
         "45",
         {typed("123"), press('V', ControlKey)},
         Undo,
         "123",
         3,
         3,
         "45"},
        {"cut", "", {typed("12345"), press(VK_LEFT, ShiftKey)}, Cut, "1234", 4, 4, "5"},
        {"copy", "", {typed("12345"), press(VK_HOME, ShiftKey)}, Copy, "12345", 0, 5, "12345"},
        {"paste", "67", {typed("123"), press(VK_HOME)}, Paste, "67123", 2, 2, "67"},
        {"paste keeps the limit", "6789", {typed("123456")}, Paste, "123456678", 9, 9, "6789"},
        {"delete", "9", {typed("12345"), press(VK_LEFT, ShiftKey)}, Delete, "1234", 4, 4, "9"},
        {"select all", "", {typed("12345"), press(VK_LEFT)}, SelectAll, "12345", 0, 5, ""},
    };
    for (const ItemCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh field for each case, so that no text, selection or undo step carries over.
        ControlHost host(entryField);
        harness::Session& session = host.session();
        // Set before the steps, because one case pastes with Ctrl+V among them.
        session.display().setSelectionText(platform::Selection::Clipboard, c.clipboard);
        perform(session, c.steps);
        rightClick(host);
        ASSERT_NE(openMenu(session), nullptr);
        clickItem(session, c.item);
        EXPECT_EQ(openMenu(session), nullptr);
        EXPECT_EQ(host.text(), c.text);
        EXPECT_EQ(host.selection(), std::make_pair(c.start, c.end));
        EXPECT_EQ(clipboardOf(session), c.clipboardAfter);
        EXPECT_EQ(session.focus(), host.control());
    }
}

// Items missing from usable are expected to be greyed, so each case checks all six.
struct GreyCase {
    const char* name;
    const char* clipboard;  // null for an empty clipboard
    std::vector<Step> steps;
    std::vector<Item> usable;
};

TEST(EditMenu, ItemsThatCannotApplyAreGreyed) {
    // Select All is expected greyed both in an empty field and when everything is selected
    // already. Cut, Copy and Delete need a selection, and Paste needs clipboard text. The second
    // Ctrl+Z redoes what the first undid, so the text is back and Undo is usable again.
    const GreyCase cases[] = {
        {"empty field, empty clipboard", nullptr, {}, {}},
        {"text on the clipboard", "1", {}, {Paste}},
        {"typed text, nothing selected", nullptr, {typed("12")}, {Undo, SelectAll}},
        {"part selected",
         "1",
         {typed("12"), press(VK_LEFT, ShiftKey)},
         {Undo, Cut, Copy, Paste, Delete, SelectAll}},
        {"everything selected",
         nullptr,
         {typed("12"), press('A', ControlKey)},
         {Undo, Cut, Copy, Delete}},
        {"after an undo and its redo",
         nullptr,
         {typed("12"), press('Z', ControlKey), press('Z', ControlKey)},
         {Undo, SelectAll}},
    };
    for (const GreyCase& c : cases) {
        SCOPED_TRACE(c.name);
        ControlHost host(entryField);
        harness::Session& session = host.session();
        if (c.clipboard != nullptr)
            session.display().setSelectionText(platform::Selection::Clipboard, c.clipboard);
        perform(session, c.steps);
        rightClick(host);
        ASSERT_NE(openMenu(session), nullptr);
        for (Item item : allItems) {
            SCOPED_TRACE(itemNames[item]);
            bool usable = std::find(c.usable.begin(), c.usable.end(), item) != c.usable.end();
            EXPECT_EQ(greyed(session, item), !usable);
        }
    }
}

TEST(EditMenu, GreyedPasteIsDrawnGreyAndCannotBeChosen) {
    ControlHost host(entryField);
    harness::Session& session = host.session();
    // Selecting the "2" with no clipboard set gives one popup with a usable Copy beside a greyed
    // Paste, to compare their drawing.
    session.type("12");
    session.key(VK_LEFT, ShiftKey);
    rightClick(host);
    HWND popup = openMenu(session);
    ASSERT_NE(popup, nullptr);
    platform::Pixmap pixels = session.clientPixels(popup);
    platform::Rect paste = itemBand(session, Paste);
    platform::Rect copy = itemBand(session, Copy);
    // Greyed text is no darker than its grey; the others' text is black.
    EXPECT_GT(harness::countPixels(pixels, paste, greyedText), 0);
    EXPECT_EQ(darkerThanGrey(pixels, paste), 0);
    EXPECT_GT(harness::countPixels(pixels, copy, black), 0);

    // A click on it leaves the menu open and the field as it was.
    clickItem(session, Paste);
    // Compared with the first handle and not just with null, so the same popup has to be the one
    // still showing.
    EXPECT_EQ(openMenu(session), popup);
    EXPECT_EQ(host.text(), "12");
    EXPECT_EQ(host.selection(), std::make_pair(DWORD{1}, DWORD{2}));
    // So does a click on a separator.
    clickItem(session, 1);
    EXPECT_EQ(openMenu(session), popup);
    // A press outside closes it and changes nothing.
    session.click(host.top(), 5, 5);
    EXPECT_EQ(openMenu(session), nullptr);
    EXPECT_EQ(host.text(), "12");
}

// Two Shift+Left steps from the end of "12345" select 3 to 5. The right click at x 5 lands near
// the start of the text, outside that selection, so a click that moved the caret would show.
TEST(EditMenu, OpensWithTheSelectionIntactAndTheFocusKept) {
    ControlHost host(entryField);
    harness::Session& session = host.session();
    session.type("12345");
    session.key(VK_LEFT, ShiftKey);
    session.key(VK_LEFT, ShiftKey);
    // The right button pressed away from the selection moves nothing.
    rightClick(host, 5);
    ASSERT_NE(openMenu(session), nullptr);
    EXPECT_EQ(host.selection(), std::make_pair(DWORD{3}, DWORD{5}));
    EXPECT_EQ(session.focus(), host.control());
    // The menu opens where the pointer is.
    RECT place;
    GetWindowRect(openMenu(session), &place);
    // This is the point rightClick used: the x passed above and its fixed y of 8. They have to
    // change together.
    POINT at{5, 8};
    ClientToScreen(host.control(), &at);
    EXPECT_EQ(place.left, at.x);
    EXPECT_EQ(place.top, at.y);
    session.key(VK_ESCAPE);
}

TEST(EditMenu, RightClickOnAFieldWithoutTheFocusGivesItTheFocus) {
    ControlHost host(entryField);
    harness::Session& session = host.session();
    // SetFocus works on windows of the calling thread, so it has to run on the program's thread.
    session.onGui([&] { SetFocus(host.top()); });
    ASSERT_EQ(session.focus(), host.top());
    rightClick(host);
    ASSERT_NE(openMenu(session), nullptr);
    EXPECT_EQ(session.focus(), host.control());
    session.key(VK_ESCAPE);
}

TEST(EditMenu, FromTheKeyboard) {
    struct Case {
        const char* name;
        unsigned key;
        unsigned modifiers;
    };
    const Case openers[] = {{"shift+f10", VK_F10, ShiftKey}, {"menu key", VK_APPS, 0}};
    for (const Case& opener : openers) {
        SCOPED_TRACE(opener.name);
        ControlHost host(entryField);
        harness::Session& session = host.session();
        session.type("12345");
        // Left puts the caret at 4, and Shift+Left takes it back to 3, selecting "4". The caret is
        // then at the selection's start, which is why its place is measured with "123" below.
        session.key(VK_LEFT);
        session.key(VK_LEFT, ShiftKey);
        session.key(opener.key, opener.modifiers);
        HWND popup = openMenu(session);
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(host.selection(), std::make_pair(DWORD{3}, DWORD{4}));
        // It opens under the caret.
        RECT place;
        GetWindowRect(popup, &place);
        POINT caret{textLeft + host.textWidth("123"), 0};
        ClientToScreen(host.control(), &caret);
        EXPECT_EQ(place.left, caret.x);
        EXPECT_GT(place.top, caret.y);

        // Down goes from item to item over the separators: Undo, Cut, Copy.
        session.key(VK_DOWN);
        session.key(VK_DOWN);
        session.key(VK_DOWN);
        EXPECT_EQ(platform::hotItemOfPopup(popup), Copy);
        // Enter chooses the highlighted Copy, which leaves 3 to 4 selected; Select All in the
        // reopened menu then has to widen that to 0 to 5.
        session.key(VK_RETURN);
        EXPECT_EQ(openMenu(session), nullptr);
        EXPECT_EQ(clipboardOf(session), "4");

        // An item's access key chooses it.
        session.key(opener.key, opener.modifiers);
        ASSERT_NE(openMenu(session), nullptr);
        session.key('A');
        EXPECT_EQ(openMenu(session), nullptr);
        EXPECT_EQ(host.selection(), std::make_pair(DWORD{0}, DWORD{5}));
        // Keys pressed while the menu was open typed nothing.
        EXPECT_EQ(host.text(), "12345");
    }
}

// The items' access keys are underlined when the menu opens from the keyboard only, as on
// Windows: the row just under Select All's text holds the line under its A, or nothing.
TEST(EditMenu, AccessKeysAreUnderlinedWhenOpenedFromTheKeyboard) {
    struct Case {
        const char* name;
        unsigned key;  // 0 for the right button
        unsigned modifiers;
        bool underlined;
    };
    const Case openers[] = {{"right button", 0, 0, false},
                            {"shift+f10", VK_F10, ShiftKey, true},
                            {"menu key", VK_APPS, 0, true}};
    for (const Case& opener : openers) {
        SCOPED_TRACE(opener.name);
        ControlHost host(entryField);
        harness::Session& session = host.session();
        // With text and no selection, Select All is usable and drawn dark; if it were greyed, its
        // underline would not pass the darker-than-grey count.
        session.type("12");
        if (opener.key == 0)
            rightClick(host);
        else
            session.key(opener.key, opener.modifiers);
        ASSERT_NE(openMenu(session), nullptr);
        const platform::Font& font = platform::Font::defaultFont();
        platform::Rect band = itemBand(session, SelectAll);
        // The text is centred in its band by halving the spare height: a band of 20 and a font
        // height of 13 would leave 7, so the text would start 3 rows down.
        int textTop = band.top + (platform::popupItemHeight - font.metrics().height) / 2;
        // The ascent reaches down to the baseline and the extra 1 steps past it. No letter of
        // "Select All" descends, so dark pixels in this row point to the underline.
        int underline = textTop + font.metrics().ascent + 1;
        // Measured through the field's device context, so it fits the menu only while both use the
        // same font.
        int textRight = platform::popupTextLeft + host.textWidth("Select All");
        platform::Pixmap pixels = session.clientPixels(openMenu(session));
        int marked =
            darkerThanGrey(pixels, {platform::popupTextLeft, underline, textRight, underline + 1});
        EXPECT_EQ(marked > 0, opener.underlined) << marked;
        // The line stands under the A alone.
        int beforeA = platform::popupTextLeft + host.textWidth("Select ");
        EXPECT_EQ(
            darkerThanGrey(pixels, {platform::popupTextLeft, underline, beforeA, underline + 1}),
            0);
        session.key(VK_ESCAPE);
    }
}

}  // namespace
