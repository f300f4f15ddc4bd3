// The entry field's word moves, its Insert and Delete shortcuts, undo and double-clicks,
// driven through the headless display as a person would.
#include <gtest/gtest.h>

#include "edit_steps.h"

using controls::ControlHost;
using namespace controls::steps;
using platform::ControlKey;
using platform::ShiftKey;

namespace {

// Moves by words while extending the selection.
constexpr unsigned ControlShift = ControlKey | ShiftKey;

// The text, selection and clipboard are compared after the steps. EM_GETSEL gives the lower
// position first, so start and end do not tell on which side the caret is.
struct ShortcutCase {
    const char* name;
    const char* clipboard;  // on the clipboard before the steps
    std::vector<Step> steps;
    std::string text;
    DWORD start;
    DWORD end;
    std::string clipboardAfter;
};

TEST(EditShortcuts, WordMovesAndTheInsertAndDeleteKeys) {
    // In 12 345 67 the words start at 0, 3 and 7 and the text ends at 9. Ctrl+Left from the end
    // goes to 7 and then 3; Ctrl+Right from the start goes to 3, 7 and 9, and a fourth press stays
    // at 9. A run of blanks is crossed in one move: in 12, three blanks and 34, the caret goes
    // from 7 to 5 and then to 0.
    const ShortcutCase cases[] = {
        {"ctrl+left to the word's start",
         "",
         {typed("12 345 67"), press(VK_LEFT, ControlKey)},
         "12 345 67",
         7,
         7,
         ""},
        {"ctrl+left twice",
         "",
         {typed("12 345 67"), press(VK_LEFT, ControlKey), press(VK_LEFT, ControlKey)},
         "12 345 67",
         3,
         3,
         ""},
        {"ctrl+left over a run of blanks",
         "",
         {typed("12   34"), press(VK_LEFT, ControlKey), press(VK_LEFT, ControlKey)},
         "12   34",
         0,
         0,
         ""},
        {"ctrl+left at the start stays",
         "",
         {typed("12"), press(VK_HOME), press(VK_LEFT, ControlKey)},
         "12",
         0,
         0,
         ""},
        {"ctrl+right to the next word's start",
         "",
         {typed("12 345 67"), press(VK_HOME), press(VK_RIGHT, ControlKey)},
         "12 345 67",
         3,
         3,
         ""},
        {"ctrl+right in the last word goes to the end",
         "",
         {typed("12 345 67"), press(VK_HOME), press(VK_RIGHT, ControlKey),
          press(VK_RIGHT, ControlKey), press(VK_RIGHT, ControlKey), press(VK_RIGHT, ControlKey)},
         "12 345 67",
         9,
         9,
         ""},
        {"ctrl+shift+left selects the word",
         "",
         {typed("12 345 67"), press(VK_LEFT, ControlShift)},
         "12 345 67",
         7,
         9,
         ""},
        {"ctrl+shift+right selects two words",
         "",
         {typed("12 345 67"), press(VK_HOME), press(VK_RIGHT, ControlShift),
          press(VK_RIGHT, ControlShift)},
         "12 345 67",
         0,
         7,
         ""},
        {"typing after a word move",
         "",
         {typed("12 345"), press(VK_LEFT, ControlKey), typed("9")},
         "12 9345",
         4,
         4,
         ""},
        {"shift+delete cuts",
         "old",
         {typed("12345"), press(VK_LEFT, ShiftKey), press(VK_LEFT, ShiftKey),
          press(VK_DELETE, ShiftKey)},
         "123",
         3,
         3,
         "45"},
        {"shift+delete without a selection does nothing",
         "old",
         {typed("12345"), press(VK_HOME), press(VK_DELETE, ShiftKey)},
         "12345",
         0,
         0,
         "old"},
        {"ctrl+insert copies",
         "old",
         {typed("12345"), press(VK_HOME, ShiftKey), press(VK_INSERT, ControlKey)},
         "12345",
         0,
         5,
         "12345"},
        {"shift+insert pastes at the caret",
         "77",
         {typed("123"), press(VK_LEFT), press(VK_INSERT, ShiftKey)},
         "12773",
         4,
         4,
         "77"},
        {"shift+insert over a selection",
         "8",
         {typed("123"), press(VK_LEFT, ShiftKey), press(VK_INSERT, ShiftKey)},
         "128",
         3,
         3,
         "8"},
        {"insert alone does nothing", "9", {typed("12"), press(VK_INSERT)}, "12", 2, 2, "9"},
    };
    for (const ShortcutCase& c : cases) {
        SCOPED_TRACE(c.name);
        ControlHost host(entryField);
        // Set for each case, even to an empty text, before the steps can read or replace it.
        host.session().display().setSelectionText(platform::Selection::Clipboard, c.clipboard);
        perform(host.session(), c.steps);
        EXPECT_EQ(host.text(), c.text);
        EXPECT_EQ(host.selection(), std::make_pair(c.start, c.end));
        // The cases that start with old on the clipboard show whether a key wrote to it: a cut or
        // copy replaces the word, and Shift+Delete without a selection must leave it.
        EXPECT_EQ(clipboardOf(host.session()), c.clipboardAfter);
    }
}

struct UndoCase {
    const char* name;
    const char* clipboard;
    std::vector<Step> steps;  // the last of them is the undo
    std::string text;
};

TEST(EditUndo, OneLevelWithTypingAsOneStep) {
    // Undo is an ordinary step, so a case can press it twice to get the redo.
    const Step undo = press('Z', ControlKey);
    // A run of typing is one step until the caret moves. With 123 typed, Home pressed and 9 typed
    // the field holds 9123, and undo takes away just the 9. In the last-change case the paste
    // makes 1212 and undo returns to 12, not to an empty field. A refused character must not begin
    // a step even after Home: undo still removes the nine digits typed before it.
    const UndoCase cases[] = {
        {"typing is one step", "", {typed("123"), undo}, ""},
        {"typing after typing elsewhere is a new step",
         "",
         {typed("123"), press(VK_HOME), typed("9"), undo},
         "123"},
        {"typing over a selection",
         "",
         {typed("123"), press(VK_LEFT, ShiftKey), typed("45"), undo},
         "123"},
        {"after a paste", "77", {typed("12"), press('V', ControlKey), undo}, "12"},
        {"after shift+insert", "77", {typed("12"), press(VK_INSERT, ShiftKey), undo}, "12"},
        {"after a cut",
         "",
         {typed("123"), press(VK_HOME, ShiftKey), press('X', ControlKey), undo},
         "123"},
        {"after shift+delete",
         "",
         {typed("123"), press(VK_LEFT, ShiftKey), press(VK_DELETE, ShiftKey), undo},
         "123"},
        {"after backspace", "", {typed("123"), press(VK_BACK), undo}, "123"},
        {"after delete", "", {typed("123"), press(VK_HOME), press(VK_DELETE), undo}, "123"},
        {"only the last change",
         "",
         {typed("12"), press('A', ControlKey), press('C', ControlKey), press(VK_END),
          press('V', ControlKey), undo},
         "12"},
        {"undo of an undo redoes", "", {typed("123"), undo, undo}, "123"},
        {"alt+backspace undoes too", "", {typed("12"), press(VK_BACK, platform::AltKey)}, ""},
        {"a refused tenth character is no step",
         "",
         {typed("123456789"), press(VK_HOME), typed("0"), undo},
         ""},
    };
    for (const UndoCase& c : cases) {
        SCOPED_TRACE(c.name);
        ControlHost host(entryField);
        host.session().display().setSelectionText(platform::Selection::Clipboard, c.clipboard);
        perform(host.session(), c.steps);
        EXPECT_EQ(host.text(), c.text);
    }
}

TEST(EditUndo, UndoMessagesAndWhatClearsTheBuffer) {
    ControlHost host(entryField);
    // A field that nobody has edited has nothing to undo, and the message says so with FALSE.
    EXPECT_EQ(host.send(EM_CANUNDO), FALSE);
    EXPECT_EQ(host.send(EM_UNDO), FALSE);
    host.session().type("12");
    EXPECT_EQ(host.send(EM_CANUNDO), TRUE);
    // WM_UNDO and EM_UNDO are used in turn because both must work on the same single level.
    EXPECT_EQ(host.send(WM_UNDO), TRUE);
    EXPECT_EQ(host.text(), "");
    // The undo left its own reverse in the buffer, so a second one brings 12 back.
    EXPECT_EQ(host.send(EM_UNDO), TRUE);
    EXPECT_EQ(host.text(), "12");
    // Drops what the typing and the two undos sent, so that the count below belongs to one undo.
    host.clearNotifications();
    host.send(EM_UNDO);
    EXPECT_EQ(host.count(EN_CHANGE), 1);

    host.send(EM_EMPTYUNDOBUFFER);
    EXPECT_EQ(host.send(EM_CANUNDO), FALSE);
    // The field is empty here and the emptied buffer last held the removed 12. If the buffer had
    // survived, this key would bring it back.
    host.session().key('Z', ControlKey);
    EXPECT_EQ(host.text(), "");

    // Text set by the program cannot be undone.
    host.session().type("5");
    // The typed 5 has just filled the undo buffer, so the FALSE below comes from setting the text.
    host.send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("34"));
    EXPECT_EQ(host.send(EM_CANUNDO), FALSE);
    EXPECT_EQ(host.text(), "34");
}

// The text's x coordinate in the middle of character `index`.
int middleOf(ControlHost& host, const std::string& text, size_t index) {
    // Both edges are measured as widths of a prefix, so the result follows what is drawn before
    // the character. For index 4 in 12 345 67 the prefixes are 12 3 and 12 34, and the middle is
    // that of the 4.
    int left = host.textWidth(text.substr(0, index));
    int right = host.textWidth(text.substr(0, index + 1));
    return textLeft + (left + right) / 2;
}

// A word owns the blanks that follow it, so a double-click on a blank selects the word on its
// left.
TEST(EditDoubleClick, SelectsTheWordAndItsBlanksUnderThePointer) {
    const std::string text = "12 345  6";
    struct Case {
        size_t character;  // under the pointer
        DWORD start;
        DWORD end;
    };
    // The text splits at 3 and 8: 12 with one blank is 0 to 3, 345 with two blanks is 3 to 8, and
    // 6 is 8 to 9. Characters 2, 6 and 7 are blanks and give the range of the word before them.
    const Case cases[] = {
        {0, 0, 3}, {1, 0, 3}, {2, 0, 3}, {4, 3, 8}, {6, 3, 8}, {7, 3, 8}, {8, 8, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.character);
        // With a new host the first click of a case cannot pair with the last click of the
        // previous one.
        ControlHost host(entryField);
        host.session().type(text);
        int x = middleOf(host, text, c.character);
        host.session().click(host.control(), x, 8);
        // The clock is not advanced in between, so the two clicks count as one double-click.
        host.session().click(host.control(), x, 8);
        EXPECT_EQ(host.selection(), std::make_pair(c.start, c.end));
    }
    // Right of the text the last word is the one.
    ControlHost host(entryField);
    host.session().type(text);
    // Still inside the client width of 148, but past the nine characters.
    host.session().click(host.control(), 140, 8);
    host.session().click(host.control(), 140, 8);
    EXPECT_EQ(host.selection(), std::make_pair(DWORD{8}, DWORD{9}));
}

TEST(EditDoubleClick, TimeAndDistanceAtTheirLimits) {
    const std::string text = "12 345 67";
    struct Case {
        const char* name;
        unsigned pause;  // milliseconds between the two presses
        // How far the second press is from the first, in pixels.
        int dx;
        int dy;
        bool selectsWord;
    };
    // Both limits are met from either side: 500 milliseconds still pairs and 501 does not, an
    // offset of 2 pixels pairs and 3 does not. One value changes at a time, except in the case
    // that moves left and up together.
    const Case cases[] = {
        {"at once", 0, 0, 0, true},
        {"at the double-click time", 500, 0, 0, true},
        {"just past it", 501, 0, 0, false},
        {"two pixels right", 0, 2, 0, true},
        {"three pixels right", 0, 3, 0, false},
        {"two pixels left and up", 0, -2, -2, true},
        {"three pixels down", 0, 0, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlHost host(entryField);
        harness::Session& session = host.session();
        session.type(text);
        // Character 4 is the middle one of 345, so the offsets of a few pixels stay near that
        // word.
        int x = middleOf(host, text, 4);
        session.click(host.control(), x, 8);
        session.advanceClock(c.pause);
        session.click(host.control(), x + c.dx, 8 + c.dy);
        auto selection = host.selection();
        // A single click leaves an empty selection, so a range that is not empty shows that the
        // clicks were paired.
        EXPECT_EQ(selection.first != selection.second, c.selectsWord);
        if (c.selectsWord) {
            // The range 3 to 7 is 345 and its blank.
            EXPECT_EQ(selection, std::make_pair(DWORD{3}, DWORD{7}));
        }
    }
}

TEST(EditDoubleClick, ThirdClickPlacesTheCaretAndATypedDigitReplacesTheWord) {
    const std::string text = "12 345 67";
    ControlHost host(entryField);
    harness::Session& session = host.session();
    session.type(text);
    int x = middleOf(host, text, 4);
    session.click(host.control(), x, 8);
    session.click(host.control(), x, 8);
    // The second click used up the pair, so this one is a first click again and just places the
    // caret.
    session.click(host.control(), x, 8);
    auto third = host.selection();
    EXPECT_EQ(third.first, third.second) << "a third quick click starts again";

    // Pairs with the third click and selects the word once more.
    session.click(host.control(), x, 8);
    ASSERT_EQ(host.selection(), std::make_pair(DWORD{3}, DWORD{7}));
    session.type("9");
    // The 9 replaces 345 together with its blank, which is why no blank is left before 67.
    EXPECT_EQ(host.text(), "12 967");
}

}  // namespace
