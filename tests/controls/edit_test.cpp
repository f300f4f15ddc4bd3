// The single-line EDIT as the program creates it: bordered, no automatic scrolling, limit 9.
#include <gtest/gtest.h>

#include <cstring>

#include "edit_steps.h"

using controls::ControlHost;
using controls::ControlSettings;
using namespace controls::steps;
using platform::ControlKey;
using platform::ShiftKey;

namespace {

// Types a character the harness has no key for, as a keyboard layout would.
void typeCharacter(harness::Session& session, unsigned char character) {
    // The key code is 0 and the character travels beside it. It arrives as unsigned char so that a
    // byte such as 0xE9 is not widened to a negative number.
    session.keyDown(0, 0, character);
    session.keyUp(0, 0);
    // Waits until the program has handled both events, so the caller can read the text at once.
    session.idle();
}

// What the field must hold after the steps; equal start and end mean a caret without a selection.
struct KeyCase {
    const char* name;
    std::vector<Step> steps;
    std::string text;
    DWORD start;
    DWORD end;
};

TEST(EditKeys, EditingKeysGiveTextAndSelection) {
    // The positions follow from the keys. For backspace, the caret goes from 5 to 3 and the 3
    // before it is removed, leaving 1245 with the caret at 2. With 3 to 5 selected, Left goes to
    // 3, the selection's start, and not one step left of the caret. With everything selected by
    // Shift+Home the caret is at 0, yet Right goes to 5, the selection's end. Enter, Escape and
    // Tab leave the text alone.
    const KeyCase cases[] = {
        {"typing", {typed("12345")}, "12345", 5, 5},
        {"backspace",
         {typed("12345"), press(VK_LEFT), press(VK_LEFT), press(VK_BACK)},
         "1245",
         2,
         2},
        {"backspace at start", {typed("ab"), press(VK_HOME), press(VK_BACK)}, "ab", 0, 0},
        {"delete", {typed("12345"), press(VK_HOME), press(VK_DELETE)}, "2345", 0, 0},
        {"delete at end", {typed("12"), press(VK_DELETE)}, "12", 2, 2},
        {"insert inside",
         {typed("12345"), press(VK_HOME), press(VK_RIGHT), typed("x")},
         "1x2345",
         2,
         2},
        {"end", {typed("123"), press(VK_HOME), press(VK_END), typed("4")}, "1234", 4, 4},
        {"right stops at end", {typed("12"), press(VK_RIGHT), typed("3")}, "123", 3, 3},
        {"left stops at start",
         {typed("1"), press(VK_LEFT), press(VK_LEFT), typed("0")},
         "01",
         1,
         1},
        {"shift selects",
         {typed("12345"), press(VK_LEFT, ShiftKey), press(VK_LEFT, ShiftKey)},
         "12345",
         3,
         5},
        {"typed replaces selection",
         {typed("12345"), press(VK_HOME), press(VK_RIGHT, ShiftKey), press(VK_RIGHT, ShiftKey),
          typed("x")},
         "x345",
         1,
         1},
        {"backspace deletes selection",
         {typed("12345"), press(VK_LEFT, ShiftKey), press(VK_LEFT, ShiftKey), press(VK_BACK)},
         "123",
         3,
         3},
        {"shift home then delete",
         {typed("12345"), press(VK_LEFT), press(VK_HOME, ShiftKey), press(VK_DELETE)},
         "5",
         0,
         0},
        {"shift end",
         {typed("12345"), press(VK_HOME), press(VK_RIGHT), press(VK_END, ShiftKey)},
         "12345",
         1,
         5},
        {"left collapses to selection start",
         {typed("12345"), press(VK_LEFT, ShiftKey), press(VK_LEFT, ShiftKey), press(VK_LEFT)},
         "12345",
         3,
         3},
        {"right collapses to selection end",
         {typed("12345"), press(VK_HOME, ShiftKey), press(VK_RIGHT)},
         "12345",
         5,
         5},
        {"ctrl+a selects all", {typed("abc"), press(VK_LEFT), press('A', ControlKey)}, "abc", 0, 3},
        {"ctrl+a then typing", {typed("abc"), press('A', ControlKey), typed("z")}, "z", 1, 1},
        {"enter and escape type nothing",
         {typed("1"), press(VK_RETURN), press(VK_ESCAPE), press(VK_TAB)},
         "1",
         1,
         1},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins with an empty, focused field of its own.
        ControlHost host(entryField);
        perform(host.session(), c.steps);
        EXPECT_EQ(host.text(), c.text);
        EXPECT_EQ(host.selection(), std::make_pair(c.start, c.end));
    }
}

TEST(EditKeys, EightBitCharactersAreKeptAsTheyAre) {
    ControlHost host(entryField);
    // The bytes above 0x7F include both ends of that range, 0x80 and 0xFF. The blank and the tilde
    // are the first and last printable ASCII characters, next to the control characters refused
    // below.
    const std::string typedBytes = "\xE9\xFC\xA0\x80\xFF ~";
    // Plain char may be signed, so the cast comes before the value is widened.
    for (char c : typedBytes) typeCharacter(host.session(), static_cast<unsigned char>(c));
    // DEL and other control characters are not text.
    typeCharacter(host.session(), 0x7F);
    typeCharacter(host.session(), 0x1F);
    EXPECT_EQ(host.text(), typedBytes);
}

TEST(EditKeys, UnhandledKeysReachTheTopLevelWindow) {
    ControlHost host(entryField);
    // Without the focus in the field, the key would go straight to another window and show nothing
    // about what the field passes on.
    ASSERT_EQ(host.session().focus(), host.control());
    host.session().key(VK_F4, platform::AltKey);
    // Alt+F4 closes the top window, whose WM_DESTROY posts the quit message that ends hostMain's
    // loop. The exit code exists only after that, so the wait comes first.
    ASSERT_TRUE(host.session().waitFinished());
    EXPECT_EQ(host.session().exitCode(), 0);
}

struct LimitCase {
    const char* name;
    std::vector<Step> steps;
    const char* clipboard;  // put on the clipboard before the steps, when set
    std::string text;
};

TEST(EditLimit, NothingGoesPastNineCharacters) {
    // A replaced selection makes room before the limit is applied. Pasting abcdef over 345 in a
    // full field leaves six characters and room for three, which gives 12abc6789. Typing ab over
    // the selected 1 lets the a in and refuses the b.
    const LimitCase cases[] = {
        {"tenth typed character", {typed("1234567890")}, nullptr, "123456789"},
        {"typed over a selection, then one more",
         {typed("123456789"), press(VK_HOME), press(VK_RIGHT, ShiftKey), typed("ab")},
         nullptr,
         "a23456789"},
        {"paste into an empty field", {press('V', ControlKey)}, "abcdefghijkl", "abcdefghi"},
        {"paste at the end", {typed("1234567"), press('V', ControlKey)}, "xyz", "1234567xy"},
        {"paste over a selection",
         {typed("123456789"), press(VK_HOME), press(VK_RIGHT), press(VK_RIGHT),
          press(VK_RIGHT, ShiftKey), press(VK_RIGHT, ShiftKey), press(VK_RIGHT, ShiftKey),
          press('V', ControlKey)},
         "abcdef",
         "12abc6789"},
        {"paste into a full field",
         {typed("123456789"), press(VK_HOME), press('V', ControlKey)},
         "x",
         "123456789"},
        {"shift+insert at the end",
         {typed("1234567"), press(VK_INSERT, ShiftKey)},
         "xyz",
         "1234567xy"},
        {"shift+insert into a full field",
         {typed("123456789"), press(VK_INSERT, ShiftKey)},
         "x",
         "123456789"},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        ControlHost host(entryField);
        if (c.clipboard != nullptr)
            host.session().display().setSelectionText(platform::Selection::Clipboard, c.clipboard);
        perform(host.session(), c.steps);
        EXPECT_EQ(host.text(), c.text);
        // The count is one for a refused action, not for each lost character: pasting twelve
        // characters into the empty field loses three and still beeps once. Every case in the
        // table is built to be refused exactly once, so these two checks hold for all of them.
        EXPECT_EQ(host.session().display().beeps(), 1);
        EXPECT_EQ(host.count(EN_MAXTEXT), 1);
    }
}

// NUL in a selection stands for a character the display could not give in 8 bits.
TEST(EditPaste, ACharacterWithoutAnEightBitFormRefusesOnlyWhatWouldBeKept) {
    struct Case {
        const char* name;
        // A std::string with an explicit length, since a plain C string would end at the NUL.
        std::string clipboard;
        std::string text;
        int beeps;
    };
    // What matters is where the NUL falls. After the line break it is in text that is dropped
    // anyway, so 123 arrives without a beep. As the tenth character it is past the limit of 9, and
    // the single beep is for the cut. Among the characters to be kept it refuses the whole paste,
    // not just itself. The literals are split after \0 because a digit right behind it would be
    // read as part of the octal escape.
    const Case cases[] = {
        {"on a later line",
         std::string("123\n4\0"
                     "5",
                     6),
         "123", 0},
        {"past the limit", std::string("123456789\0", 10), "123456789", 1},
        {"in the kept part",
         std::string("12\0"
                     "3",
                     4),
         "", 1},
        {"alone", std::string("\0", 1), "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlHost host(entryField);
        host.session().display().setSelectionText(platform::Selection::Clipboard, c.clipboard);
        host.session().key('V', ControlKey);
        EXPECT_EQ(host.text(), c.text);
        EXPECT_EQ(host.session().display().beeps(), c.beeps);
    }
}

TEST(EditLimit, LimitMessages) {
    ControlHost host(entryField);
    // The limit that the host sent from its settings when it created the control.
    EXPECT_EQ(host.send(EM_GETLIMITTEXT), 9);
    // The lower limit holds for what is typed next: of 12345, the 4 and the 5 are refused.
    host.send(EM_SETLIMITTEXT, 3);
    host.session().type("12345");
    EXPECT_EQ(host.text(), "123");
    // Zero means no limit of the user's own, and the control then reports the largest one for a
    // single line.
    host.send(EM_LIMITTEXT, 0);
    EXPECT_EQ(host.send(EM_GETLIMITTEXT), 0x7FFFFFFE);
    host.session().type("45");
    EXPECT_EQ(host.text(), "12345");
}

TEST(EditLimit, WithoutAutomaticScrollingTheTextStopsAtTheClientWidth) {
    ControlHost host(entryField);
    // Lifts the limit of 9, which would otherwise stop the typing long before the width does.
    host.send(EM_LIMITTEXT, 0);
    host.session().type(std::string(40, 'W'));
    std::string text = host.text();
    RECT client{};
    host.session().onGui([&] { GetClientRect(host.control(), &client); });
    ASSERT_EQ(client.right, 148);  // the 1-pixel border is not part of the client area
    // The same margin is kept on the right as on the left, so 148 less 2 and 2 leaves 144 pixels
    // for text.
    int available = client.right - 2 * textLeft;
    ASSERT_LT(text.size(), 40u);
    // Together with the next check this pins the length exactly: the text fits, and one more W
    // would not.
    EXPECT_LE(host.textWidth(text), available);
    EXPECT_GT(host.textWidth(text + "W"), available);
    // Typing is refused character by character, so if 12 of the 40 had fitted there would be 28
    // beeps.
    EXPECT_EQ(host.session().display().beeps(), static_cast<int>(40 - text.size()));

    // A paste that does not fit is cut where the width ends.
    host.send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    // The same forty characters as were typed, so the paste must end at the same length.
    host.session().display().setSelectionText(platform::Selection::Clipboard, std::string(40, 'W'));
    host.session().key('V', ControlKey);
    EXPECT_EQ(host.text(), text);
}

TEST(EditText, GetWindowTextCopiesAtMostCountMinusOne) {
    struct Case {
        int count;
        std::string copied;
    };
    // The count includes the terminating NUL. With 10 the nine characters just fit, with 9 the
    // last one is lost, and with 1 there is room for the NUL alone. With 0 or less the buffer must
    // not be touched, which the # stands for.
    const Case cases[] = {{11, "123456789"}, {10, "123456789"}, {9, "12345678"}, {2, "1"},
                          {1, ""},           {0, "#"},          {-1, "#"}};
    ControlHost host(entryField);
    host.session().type("123456789");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        char buffer[16];
        // A filler that is not in the text, so an untouched buffer can be told from one that
        // received an empty string.
        std::memset(buffer, '#', sizeof buffer);
        // Starts at a value that no case expects, so the result has to come from the call.
        int result = -1;
        host.session().onGui([&] { result = GetWindowTextA(host.control(), buffer, c.count); });
        if (c.count <= 0) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(buffer[0], '#');
        } else {
            EXPECT_EQ(result, static_cast<int>(c.copied.size()));
            EXPECT_EQ(std::string(buffer), c.copied);
        }
    }
    // Text set by the program is not held to the limit; only what the user enters is.
    host.send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("1234567890AB"));
    EXPECT_EQ(host.send(WM_GETTEXTLENGTH), 12);
    // Setting the text also puts the caret back to the start.
    EXPECT_EQ(host.selection(), std::make_pair(DWORD{0}, DWORD{0}));
}

TEST(EditMouse, ClickPlacesTheCaretAtTheNearestBoundary) {
    ControlHost host(entryField);
    host.session().type("123456789");
    // The two edges of the character 4, between caret positions 3 and 4.
    int before4 = textLeft + host.textWidth("123");
    int after4 = textLeft + host.textWidth("1234");
    // With at least four pixels, one pixel inside either edge is clearly nearer to that edge than
    // to the other.
    ASSERT_GE(after4 - before4, 4);
    struct Case {
        int x;
        DWORD caret;
    };
    // Clicks outside the text go to its ends: 0 lies before the first character, and 147 is the
    // last column of the client area.
    const Case cases[] = {
        {before4, 3}, {before4 + 1, 3}, {after4 - 1, 4}, {after4, 4}, {0, 0}, {147, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        // Keeps two clicks in a row from counting as a double-click, which would select a word
        // instead of placing the caret.
        host.session().pauseBetweenClicks();
        host.session().click(host.control(), c.x, 8);
        EXPECT_EQ(host.selection(), std::make_pair(c.caret, c.caret));
    }
}

TEST(EditMouse, DraggingAndShiftClickSelect) {
    ControlHost host(entryField);
    host.session().type("123456789");
    // The x coordinate of a caret position, measured as the width of the characters before it.
    auto boundary = [&](int position) {
        return textLeft + host.textWidth(std::string("123456789").substr(0, position));
    };
    HWND edit = host.control();
    harness::Session& session = host.session();

    session.mouseDown(edit, boundary(2), 8);
    session.mouseMove(edit, boundary(6), 8);
    // Has to be asked while the button is down, because releasing it gives the capture up again.
    EXPECT_EQ(host.capture(), edit);
    session.mouseUp(edit, boundary(6), 8);
    EXPECT_EQ(host.selection(), std::make_pair(DWORD{2}, DWORD{6}));
    EXPECT_EQ(host.capture(), nullptr);
    std::string primary;
    // Finishing the drag offers the selected text as the primary selection, with no copy command.
    // Positions 2 to 6 are the characters 3456.
    ASSERT_TRUE(session.display().selectionText(platform::Selection::Primary, primary));
    EXPECT_EQ(primary, "3456");

    // Past the left edge, the capture keeps the drag going to the start.
    session.mouseDown(edit, boundary(5), 8);
    session.mouseMove(edit, -30, 8);
    session.mouseUp(edit, -30, 8);
    // The drag ran from 5 back to 0, and the range is still reported with the lower end first.
    EXPECT_EQ(host.selection(), std::make_pair(DWORD{0}, DWORD{5}));

    // The plain click drops the selection and sets the end that stays fixed; the Shift click then
    // extends from 1 to 4.
    session.click(edit, boundary(1), 8);
    host.shiftClick(boundary(4), 8);
    EXPECT_EQ(host.selection(), std::make_pair(DWORD{1}, DWORD{4}));
    session.type("x");
    // The x has replaced 234, the characters from 1 to 4.
    EXPECT_EQ(host.text(), "1x56789");
}

TEST(EditClipboard, CopyCutAndPasteRoundTrip) {
    ControlHost host(entryField);
    harness::Session& session = host.session();
    auto clipboard = [&] {
        std::string text;
        session.display().selectionText(platform::Selection::Clipboard, text);
        return text;
    };
    session.type("12345");
    // The caret is at the end after typing, so this selects the whole text.
    session.key(VK_HOME, ShiftKey);
    session.key('C', ControlKey);
    EXPECT_EQ(clipboard(), "12345");
    EXPECT_EQ(host.text(), "12345");

    // Drops the selection first; otherwise the paste would replace the text instead of adding to
    // it.
    session.key(VK_END);
    session.key('V', ControlKey);
    // Five characters are there and the limit is 9, so four of the five pasted ones arrive.
    EXPECT_EQ(host.text(), "123451234");

    session.key(VK_HOME);
    session.key(VK_RIGHT, ShiftKey);
    session.key(VK_RIGHT, ShiftKey);
    session.key('X', ControlKey);
    EXPECT_EQ(clipboard(), "12");
    EXPECT_EQ(host.text(), "3451234");
    session.key(VK_END);
    session.key('V', ControlKey);
    // The cut left seven characters, so the two pasted ones fill the field exactly and nothing is
    // refused.
    EXPECT_EQ(host.text(), "345123412");

    // Only the first line of pasted text arrives, without its control characters.
    const std::pair<std::string, std::string> pastes[] = {{"a\tb\x7F"
                                                           "c",
                                                           "abc"},
                                                          {"first\nsecond", "first"},
                                                          {"one\r\ntwo", "one"}};
    // A tab and a DEL are taken out and the text after them still arrives, so the first case gives
    // abc. A line feed, or a carriage return with one, ends what is taken.
    for (const auto& paste : pastes) {
        SCOPED_TRACE(paste.first);
        // Empties the field so that the paste is not cut short by what the previous one left.
        host.send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        session.display().setSelectionText(platform::Selection::Clipboard, paste.first);
        session.key('V', ControlKey);
        EXPECT_EQ(host.text(), paste.second);
    }

    // The messages do the same as the keys; WM_CLEAR deletes without copying.
    host.send(EM_SETSEL, 0, -1);
    host.send(WM_CLEAR);
    EXPECT_EQ(host.text(), "");
    // The clipboard still holds the last text of the loop, so the deletion did not write to it,
    // and the paste that follows can use it.
    EXPECT_EQ(clipboard(), "one\r\ntwo");
    host.send(WM_PASTE);
    EXPECT_EQ(host.text(), "one");
}

TEST(EditClipboard, MiddleClickPastesThePrimarySelectionWhereItPoints) {
    ControlHost host(entryField);
    host.session().type("abc");
    host.session().display().setSelectionText(platform::Selection::Primary, "xy");
    // Button 2 is the middle one, and the x is the boundary between a and b. The text goes in
    // there although typing had left the caret at the end.
    host.session().click(host.control(), textLeft + host.textWidth("a"), 8, 2);
    EXPECT_EQ(host.text(), "axybc");
    // The caret follows the pasted text: position 1 plus two characters.
    EXPECT_EQ(host.selection(), std::make_pair(DWORD{3}, DWORD{3}));
}

TEST(EditNotify, ParentHearsOfFocusAndChanges) {
    ControlHost host(entryField);
    HWND edit = host.control();
    host.clearNotifications();

    host.session().type("5");
    auto notifications = host.notifications();
    // Asserted because the two entries are indexed next. Their order matters too: the update is
    // announced before the change.
    ASSERT_EQ(notifications.size(), 2u);
    EXPECT_EQ(notifications[0].code, EN_UPDATE);
    EXPECT_EQ(notifications[1].code, EN_CHANGE);
    for (const auto& n : notifications) {
        EXPECT_EQ(n.id, editId);
        EXPECT_EQ(n.from, edit);
    }

    // Moving the caret changes nothing.
    host.clearNotifications();
    host.session().key(VK_LEFT);
    EXPECT_TRUE(host.notifications().empty());

    // Taking the focus away runs on the program's thread and makes the field send its notification
    // before the call returns.
    host.session().onGui([&] { SetFocus(host.top()); });
    EXPECT_EQ(host.count(EN_KILLFOCUS), 1);
    // The click has to bring the focus back by itself.
    host.session().click(edit, 5, 5);
    EXPECT_EQ(host.count(EN_SETFOCUS), 1);
    EXPECT_EQ(host.session().focus(), edit);
}

TEST(EditPaint, TextAtTheTopLeftInBlackOnWhite) {
    ControlHost host(entryField);
    host.session().type("12.7");
    // Without the focus there is no caret, so the field is exactly its text.
    host.session().onGui([&] { SetFocus(host.top()); });
    platform::Pixmap field = host.session().clientPixels(host.control());
    // The field is created 150 by 20, and the border takes one pixel on each side.
    ASSERT_EQ(field.width, 148);
    ASSERT_EQ(field.height, 18);
    // The expected picture has the same size as the client area, so the comparison covers the
    // background as well as the text.
    platform::Pixmap expected =
        harness::renderText("12.7", 148, 18, textLeft, textTop, RGB(0, 0, 0), RGB(255, 255, 255));
    EXPECT_TRUE(field.pixels == expected.pixels);
}

TEST(EditPaint, CaretAndSelectionShowOnlyWithTheFocus) {
    ControlHost host(entryField);
    harness::Session& session = host.session();
    session.type("12");
    int caretX = textLeft + host.textWidth("12");
    TEXTMETRICA metrics{};
    // The font's height gives the height of the caret, and it has to be read from a device context
    // on the program's thread.
    session.onGui([&] {
        HDC dc = GetDC(host.control());
        GetTextMetricsA(dc, &metrics);
        ReleaseDC(host.control(), dc);
    });
    // One pixel wide, since the right and bottom edges are not part of the area.
    platform::Rect caretColumn{caretX, textTop, caretX + 1, textTop + metrics.tmHeight};
    EXPECT_TRUE(harness::allPixels(session.clientPixels(host.control()), caretColumn, black));

    session.key(VK_HOME);
    platform::Pixmap field = session.clientPixels(host.control());
    // The column where the caret stood must no longer be solid black once the caret has moved to
    // the start.
    EXPECT_FALSE(harness::allPixels(field, caretColumn, black));
    EXPECT_TRUE(harness::allPixels(
        field, {textLeft, textTop, textLeft + 1, textTop + metrics.tmHeight}, black));

    session.key(VK_END, ShiftKey);
    platform::Rect selected{textLeft, textTop, caretX, textTop + metrics.tmHeight};
    // More than half is enough, because the glyphs cover part of the highlighted area.
    EXPECT_GT(harness::countPixels(session.clientPixels(host.control()), selected, highlight),
              selected.width() * selected.height() / 2);

    session.onGui([&] { SetFocus(host.top()); });
    field = session.clientPixels(host.control());
    // The highlight has to be gone from the whole field, not just from behind the text.
    EXPECT_EQ(harness::countPixels(field, field.bounds(), highlight), 0);
    EXPECT_FALSE(harness::allPixels(field, caretColumn, black));
    // Begins two pixels past the caret's place, so it covers the empty part of the field up to its
    // right edge.
    EXPECT_TRUE(harness::allPixels(field, {caretX + 2, 0, 148, 18}, white));
}

}  // namespace
