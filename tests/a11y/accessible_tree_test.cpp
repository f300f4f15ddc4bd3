// The program's windows as the accessibility bridge hears of them, over the headless
// display: the tree, what each action does, and the events in the order they are told.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "focus.h"
#include "harness.h"
#include "menu.h"
#include "tree.h"
#include "window.h"

namespace {

using platform::a11y::NodeId;
using platform::a11y::Role;
using platform::a11y::Tree;

// Gives the wording that both the tree dump and the recorded events use, so a changed string here
// breaks the expected text of tests throughout the file.
const char* roleName(Role role) {
    switch (role) {
        case Role::Application:
            return "application";
        case Role::Frame:
            return "frame";
        case Role::Alert:
            return "alert";
        case Role::PopupMenu:
            return "popup menu";
        case Role::MenuBar:
            return "menu bar";
        case Role::Menu:
            return "menu";
        case Role::MenuItem:
            return "menu item";
        case Role::Label:
            return "label";
        case Role::Entry:
            return "entry";
        case Role::PushButton:
            return "push button";
        case Role::Panel:
            return "panel";
        case Role::Separator:
            return "separator";
    }
    // Reached for a value that matches none of the cases; the mark shows up in a dump or an event
    // line instead of the function ending without a result.
    return "?";
}

// A bridge that writes down what it is told, one line per event, with names for the nodes.
class RecordingBridge : public platform::a11y::Bridge {
  public:
    // Oldest first. The order tests depend on lines being appended and never moved.
    std::vector<std::string> heard;

    void childAdded(NodeId parent, int index, NodeId child) override {
        add("add " + label(child) + " to " + label(parent) + " at " + std::to_string(index));
    }
    // The index is left out of the line. The child's label is looked up while the removal is being
    // told, when its name may already be empty, which is why the tests expect lines such as
    // "remove alert \"\"" for a box that was called About.
    void childRemoved(NodeId parent, int, NodeId child) override {
        add("remove " + label(child) + " from " + label(parent));
    }
    // Changes of focus and enabling are written down; other states pass without a line, so a test
    // cannot look for them in what was heard.
    void stateChanged(NodeId node, platform::a11y::State state, bool on) override {
        if (state == platform::a11y::Focused)
            add((on ? "focus " : "unfocus ") + label(node));
        else if (state == platform::a11y::Enabled)
            add((on ? "enable " : "disable ") + label(node));
    }
    void nameChanged(NodeId node) override { add("rename " + label(node)); }
    void textInserted(NodeId node, int offset, const std::string& text) override {
        add("insert \"" + text + "\" at " + std::to_string(offset) + " in " + label(node));
    }
    // The label is read from the tree at the time of the event, while the text is what went out.
    // When a result line is replaced, the old text is therefore reported as deleted from a label
    // that already has its new name.
    void textRemoved(NodeId node, int offset, const std::string& text) override {
        add("delete \"" + text + "\" at " + std::to_string(offset) + " in " + label(node));
    }
    void caretMoved(NodeId node, int offset) override {
        add("caret " + std::to_string(offset) + " in " + label(node));
    }
    void windowActivated(NodeId node, bool active) override {
        add((active ? "activate " : "deactivate ") + label(node));
    }
    void descriptionChanged(NodeId node) override { add("describe " + label(node)); }
    void selectionChanged(NodeId node) override { add("selection " + label(node)); }
    void childSelectionChanged(NodeId node) override { add("choose in " + label(node)); }
    // A screen reader takes these keys for commands of its own.
    std::vector<unsigned> takenKeys;
    // Returning true keeps the key from the program. The line is added before that choice, so a
    // taken key is recorded like the others, by its key code: 'T' gives "key down 84".
    bool keyEvent(const platform::Event& event) override {
        bool down = event.type == platform::Event::Type::KeyDown;
        add(std::string(down ? "key down " : "key up ") + std::to_string(event.key));
        return std::find(takenKeys.begin(), takenKeys.end(), event.key) != takenKeys.end();
    }
    // What is kept here is finished text, not node ids, so a node that goes away leaves nothing to
    // tidy up.
    void nodeGone(NodeId) override {}
    // This bridge waits on no descriptors of its own: it leaves both arguments as they came, and
    // dispatch below has nothing to handle.
    void prepare(std::vector<pollfd>&, int&) override {}
    bool dispatch(pollfd*, size_t) override { return false; }

    bool heardLine(const std::string& line) const {
        return std::find(heard.begin(), heard.end(), line) != heard.end();
    }
    // Whether the lines were heard in this order.
    bool heardInOrder(const std::vector<std::string>& lines) const {
        // Other events may lie between the wanted ones, since each search goes on from the
        // previous match. With a, x, b heard, the list a, b holds, while b, a fails because no a
        // follows b. An empty list holds at once.
        auto at = heard.begin();
        for (const std::string& line : lines) {
            at = std::find(at, heard.end(), line);
            if (at == heard.end()) return false;
        }
        return true;
    }

  private:
    void add(const std::string& line) { heard.push_back(line); }
    // Takes the role and name from the program's one shared tree, so it describes the node as it
    // stands at the moment of the call, not as it was when a test looked it up.
    static std::string label(NodeId node) {
        Tree& tree = platform::a11y::accessibleTree();
        // The conversion to std::string is needed: roleName gives a plain pointer, which cannot be
        // joined to a literal with +.
        return std::string(roleName(tree.role(node))) + " \"" + tree.name(node) + "\"";
    }
};

// Attaches the bridge before the program starts, so that it sees everything drawn.
struct Attached {
    explicit Attached(RecordingBridge* bridge) { platform::a11y::attachBridge(bridge); }
};

// Writes the node and then its children, two spaces deeper per level, in the tree's own order. A
// node without an action gets no action word.
std::string dump(Tree& tree, NodeId node, int depth = 0) {
    std::ostringstream out;
    out << std::string(static_cast<size_t>(2 * depth), ' ') << roleName(tree.role(node)) << " \""
        << tree.name(node) << "\"";
    if (!tree.actionName(node).empty()) out << " " << tree.actionName(node);
    // Text is printed for entries alone, and also when it is empty, so a fresh field reads "text="
    // with nothing after it. The text of other roles is left out of the dump.
    if (tree.hasText(node) && tree.role(node) == Role::Entry) out << " text=" << tree.text(node);
    out << "\n";
    for (NodeId child : tree.children(node)) out << dump(tree, child, depth + 1);
    return out.str();
}

// Every test gets its own session and its own record of events. The tree belongs to the running
// program, so tests reach it through onGui and not directly from their own thread.
class AccessibleProgram : public ::testing::Test {
  protected:
    // The order of these members matters. They are built from top to bottom, so the bridge exists
    // and is attached before the session starts, and they are destroyed in reverse, so the bridge
    // outlives the session that reports to it.
    RecordingBridge bridge;
    Attached attached{&bridge};
    harness::Session session;
    HWND main = session.mainWindow();
    HWND edit = session.findChild(main, "EDIT");
    HWND submit = session.findChild(main, "BUTTON");

    Tree& tree() { return platform::a11y::accessibleTree(); }

    // The first object, depth first, with this role and name.
    NodeId find(Role role, const std::string& name, NodeId from = 0) {
        // Zero stands for the root on the way in and for "not found" on the way out. A nested
        // search whose inner find fails therefore covers the whole tree instead of failing.
        if (from == 0) from = tree().root();
        // The starting node itself is not compared. A child is tested before its own descendants,
        // and those before the next child, so with a menu open the frame's menu bar, which comes
        // first under the root, wins over the popup's item of the same name.
        for (NodeId child : tree().children(from)) {
            if (tree().role(child) == role && tree().name(child) == name) return child;
            if (NodeId found = find(role, name, child)) return found;
        }
        return 0;
    }
    // The field has no name, so its role identifies it. It is looked up afresh each time, which
    // makes this a tree call that must run inside onGui.
    NodeId entry() { return find(Role::Entry, ""); }

    // Runs a screen reader's call on the program's thread and lets the program settle.
    template <typename Call>
    auto onGui(Call call) -> decltype(call()) {
        // The result is created here and filled in by reference on the other thread, so the call
        // must return a value that can be default-constructed and assigned. Calls that return
        // nothing go to session.onGui directly.
        decltype(call()) result{};
        session.onGui([&] { result = call(); });
        return result;
    }
    // Tests call this after their setup, so that events from starting the program or typing the
    // first digits cannot satisfy a later expectation.
    void clearHeard() {
        session.onGui([&] { bridge.heard.clear(); });
    }
    std::string entryText() {
        return onGui([&] { return tree().text(entry()); });
    }
};

TEST_F(AccessibleProgram, TreeReadsLikeTheWindow) {
    // The whole dump is compared, so an extra or missing node fails as well as a wrong name. The
    // items of both menus are there although neither menu is open, and there is no result label
    // before the first submission.
    EXPECT_EQ(onGui([&] { return dump(tree(), tree().root()); }),
              "application \"a11y-tests\"\n"
              "  frame \"loQuarn\"\n"
              "    menu bar \"\"\n"
              "      menu \"File\" click\n"
              "        menu item \"Close\" click\n"
              "        menu item \"Exit\" click\n"
              "      menu \"Help\" click\n"
              "        menu item \"Help\" click\n"
              "        menu item \"About\" click\n"
              "    label \"Display the highest prime less than or equal to:\"\n"
              "    entry \"\" text=\n"
              "    push button \"Submit\" click\n");
    uint32_t states = onGui([&] { return tree().states(entry()); });
    using namespace platform::a11y;
    // The mask limits the check to these six states, all of which must be set; the entry may have
    // others without failing the test.
    EXPECT_EQ(states & (Editable | SingleLine | Focusable | Focused | Enabled | Showing),
              Editable | SingleLine | Focusable | Focused | Enabled | Showing);
}

TEST_F(AccessibleProgram, ExtentsAreTheWindowsOwn) {
    using platform::a11y::Origin;
    // An empty call, made for its side effect: the program settles before the extents are read.
    session.onGui([] {});
    platform::Rect screen = onGui([&] { return tree().extents(entry(), Origin::Screen); });
    platform::Rect window = onGui([&] { return tree().extents(entry(), Origin::Window); });
    RECT place;
    GetWindowRect(edit, &place);
    EXPECT_EQ(screen, (platform::Rect{place.left, place.top, place.right, place.bottom}));
    platform::Rect content = platform::contentRect(platform::findWindow(main));
    // Window coordinates count from the corner of the content, not of the outer frame. With the
    // content at (100, 80), an entry at (110, 120) on the screen is at (10, 40) in the window.
    EXPECT_EQ(window, screen.offset(-content.left, -content.top));
    // A character of the entry lies inside it.
    session.onGui([&] { SetWindowTextA(edit, "100"); });
    // Index 1 is the middle character of "100", with a neighbour on either side, so its cell must
    // lie strictly between the entry's left and right edges. At the top and bottom it may touch
    // them.
    platform::Rect cell =
        onGui([&] { return tree().characterExtents(entry(), 1, Origin::Screen); });
    EXPECT_TRUE(cell.left > screen.left && cell.right < screen.right && cell.top >= screen.top &&
                cell.bottom <= screen.bottom);
    // The way back: a point one pixel inside the cell must give the index the cell was asked for.
    EXPECT_EQ(onGui([&] {
                  return tree().offsetAt(entry(), cell.left + 1, cell.top + 1, Origin::Screen);
              }),
              1);
}

// Each character of a drawn line lies in the cell its ink is in, and the cells follow one
// another as the window's device context measures the text.
TEST_F(AccessibleProgram, DrawnCharactersLieWhereTheirInkIs) {
    using platform::a11y::Origin;
    const std::string prompt = "Display the highest prime less than or equal to:";
    NodeId label = onGui([&] { return find(Role::Label, prompt); });
    ASSERT_NE(label, 0u);
    std::vector<platform::Rect> cells = onGui([&] {
        std::vector<platform::Rect> found;
        for (int i = 0; i < static_cast<int>(prompt.size()); ++i)
            found.push_back(tree().characterExtents(label, i, Origin::Window));
        return found;
    });
    std::vector<int> measured = onGui([&] {
        std::vector<int> widths;
        HDC dc = GetDC(main);
        // The loop includes the full length, giving one width more than there are characters.
        // measured[i] is the width of the first i characters, so measured[0] is that of none, and
        // the check below can take measured[i + 1] - measured[i] for the last character too.
        for (int i = 0; i <= static_cast<int>(prompt.size()); ++i) {
            SIZE size{};
            GetTextExtentPoint32A(dc, prompt.data(), i, &size);
            widths.push_back(size.cx);
        }
        ReleaseDC(main, dc);
        return widths;
    });
    platform::Pixmap pixels = session.surfacePixels(session.surfaceOf(main));
    // Tells whether a cell holds at least one dark pixel. The right and bottom edges are outside
    // the cell, so neighbouring cells share no column. The cells are relative to the window, and
    // here they index the surface's pixels directly.
    auto inked = [&](const platform::Rect& cell) {
        for (int y = cell.top; y < cell.bottom; ++y)
            for (int x = cell.left; x < cell.right; ++x) {
                platform::Pixel pixel = pixels.pixels[static_cast<size_t>(y) * pixels.width + x];
                // All three colour bytes must be below 0x90 for a pixel to count as ink: 0x808080
                // does, while 0xFFFFFF or a pale edge of a glyph does not.
                if (((pixel >> 16) & 0xFF) < 0x90 && ((pixel >> 8) & 0xFF) < 0x90 &&
                    (pixel & 0xFF) < 0x90)
                    return true;
            }
        return false;
    };
    for (size_t i = 0; i < prompt.size(); ++i) {
        SCOPED_TRACE("character " + std::to_string(i) + " '" + prompt.substr(i, 1) + "'");
        // Measured from the first cell, so the check does not depend on where in the window the
        // prompt is drawn.
        EXPECT_EQ(cells[i].left - cells[0].left, measured[i]);
        EXPECT_EQ(cells[i].width(), measured[i + 1] - measured[i]);
        // Works both ways: a visible character must have ink in its cell, and a space must have
        // none. Cells shifted by a character would fail at the blanks between words.
        EXPECT_EQ(inked(cells[i]), prompt[i] != ' ');
    }
}

// At any device scale a screen reader gets the display's pixels, as the pointer has them:
// the pixels the surface shows the object at, where the display placed the surface.
class AccessibleScale : public ::testing::TestWithParam<int> {};

TEST_P(AccessibleScale, ExtentsAreInDevicePixels) {
    // The session here needs a scaled display, so the test builds its own parts in place of the
    // fixture's, in the same order: the bridge is attached before the session starts and outlives
    // it.
    RecordingBridge bridge;
    platform::a11y::attachBridge(&bridge);
    const platform::DeviceScale scale = harness::scaleOf(GetParam());
    harness::Session session(harness::runProgram, "", harness::scaledDisplay(scale));
    HWND main = session.mainWindow();
    HWND edit = session.findChild(main, "EDIT");
    const platform::Rect content = session.display().surface(session.surfaceOf(main)).settings.content;
    platform::Rect logical, screen, window, drawn;
    int offset = -1;
    // Everything is read in one visit to the program's thread, so the expected and reported places
    // belong to the same state of the window.
    session.onGui([&] {
        Tree& tree = platform::a11y::accessibleTree();
        NodeId frame = tree.children(tree.root()).front();
        NodeId entry = 0;
        for (NodeId child : tree.children(frame))
            if (tree.role(child) == Role::Entry) entry = child;
        RECT place;
        GetWindowRect(edit, &place);
        logical = platform::Rect{place.left, place.top, place.right, place.bottom};
        platform::Rect origin = platform::contentRect(platform::findWindow(main));
        // The entry's distance from the content corner is scaled first, and then moved to where
        // the display put the surface. At 200 percent, an entry 10 units from a content edge that
        // the display has at pixel 300 is expected at 320.
        drawn = platform::toDevice(logical.offset(-origin.left, -origin.top), scale)
                    .offset(content.left, content.top);
        screen = tree.extents(entry, platform::a11y::Origin::Screen);
        window = tree.extents(entry, platform::a11y::Origin::Window);
        SetWindowTextA(edit, "100");
        platform::Rect cell = tree.characterExtents(entry, 2, platform::a11y::Origin::Screen);
        // The point is three device pixels inside the cell of the last character of "100", so the
        // expected index is 2. Passing a logical point here would test something else.
        offset = tree.offsetAt(entry, cell.left + 3, cell.top + 3, platform::a11y::Origin::Screen);
    });
    EXPECT_EQ(screen, drawn);
    EXPECT_EQ(window, drawn.offset(-content.left, -content.top));
    EXPECT_EQ(offset, 2);
    // At exactly double scale the screen position as a whole must also be twice the logical one,
    // an edge at 50 becoming 100. The fractional scales are held to the comparison with drawn
    // alone.
    if (scale == 2) {
        EXPECT_EQ(screen, (platform::Rect{2 * logical.left, 2 * logical.top, 2 * logical.right,
                                          2 * logical.bottom}));
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, AccessibleScale, ::testing::Values(200, 125, 150, 175),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // percentage is spelled out, as in Percent125.
                             return "Percent" + std::to_string(info.param);
                         });

TEST_F(AccessibleProgram, SubmitActionShowsTheResultAndGivesTheFocusBack) {
    session.type("100");
    clearHeard();
    ASSERT_TRUE(onGui([&] { return tree().doAction(find(Role::PushButton, "Submit")); }));
    session.idle();
    // 100, 99 and 98 are divisible by 2, 3 and 2. For 97 the divisors run up to 9, the whole part
    // of its square root, and none divides it, so the search stops there.
    NodeId result = onGui([&] { return find(Role::Label, "Highest Prime Is: 97"); });
    ASSERT_NE(result, 0u);
    EXPECT_TRUE(onGui([&] { return tree().liveRegion(result); }));
    // Index 3 puts the result after the menu bar, the prompt and the entry, which are 0 to 2, and
    // ahead of the button.
    EXPECT_TRUE(bridge.heardInOrder({"add label \"Highest Prime Is: 97\" to frame \"loQuarn\" at 3",
                                     "insert \"Highest Prime Is: 97\" at 0 in label "
                                     "\"Highest Prime Is: 97\""}));
    // The click's focus on the button is told, even though the command took it back at once.
    EXPECT_TRUE(bridge.heardInOrder({"unfocus entry \"\"", "focus push button \"Submit\"",
                                     "unfocus push button \"Submit\"", "focus entry \"\""}));
    EXPECT_EQ(entryText(), "100");

    // The next result replaces the line's text as a whole; trailing blanks are not read.
    session.onGui([&] { SetWindowTextA(edit, "abc"); });
    clearHeard();
    onGui([&] { return tree().doAction(find(Role::PushButton, "Submit")); });
    session.idle();
    EXPECT_TRUE(
        bridge.heardInOrder({"delete \"Highest Prime Is: 97\" at 0 in label \"Entry Not Numeric\"",
                             "insert \"Entry Not Numeric\" at 0 in label \"Entry Not Numeric\""}));
    // The same node must come back under its new name: the label is updated in place, so a reader
    // that holds it does not lose it.
    EXPECT_EQ(onGui([&] { return find(Role::Label, "Entry Not Numeric"); }), result);
}

TEST_F(AccessibleProgram, RepaintThatErasesTheResultRemovesIt) {
    session.type("1");
    session.click(submit, 40, 10);
    // An entry of 1 is numeric, but isPrime gives 2 for it, so loQuarn returns 1 at once. Since
    // that is not above 1, the line asks for 2 or greater.
    NodeId result = onGui([&] { return find(Role::Label, "Entry must be 2 or greater."); });
    ASSERT_NE(result, 0u);
    clearHeard();
    session.minimizeAndRestore(main);
    // The name is already empty when the removal is told, so the expected line has no text between
    // the quotes.
    EXPECT_TRUE(bridge.heardLine("remove label \"\" from frame \"loQuarn\""));
    EXPECT_EQ(onGui([&] { return find(Role::Label, "Entry must be 2 or greater."); }), 0u);
    // The prompt was erased and drawn again before anyone could hear of it.
    EXPECT_NE(onGui([&] {
                  return find(Role::Label, "Display the highest prime less than or equal to:");
              }),
              0u);
    EXPECT_FALSE(bridge.heardLine(
        "remove label \"Display the highest prime less than or equal to:\" from frame "
        "\"loQuarn\""));
}

// One row of the editing table: type before, run step on the entry, then expect the text after and
// the caret position. The name also becomes part of the test's name, so it has to be a plain word
// without spaces.
struct Edit {
    const char* name;
    // Its result covers the call's own success and, for the inserting rows, the offset the call
    // hands back.
    std::function<bool(Tree&, NodeId)> step;
    const char* before;
    const char* after;
    int caret;
};

// Names the case in the test's output, which would show its bytes otherwise.
void PrintTo(const Edit& c, std::ostream* os) {
    *os << c.name;
}

class AccessibleEditing : public AccessibleProgram, public ::testing::WithParamInterface<Edit> {};

TEST_P(AccessibleEditing, GoesThroughTheControl) {
    const Edit& edit = GetParam();
    session.type(edit.before);
    clearHeard();
    EXPECT_TRUE(onGui([&] { return edit.step(tree(), entry()); }));
    EXPECT_EQ(entryText(), edit.after);
    EXPECT_EQ(onGui([&] { return tree().caret(entry()); }), edit.caret);
    // A caret line is required only where the text changed, so the row that merely moves the caret
    // is checked by position alone. The std::string makes this compare contents; two char pointers
    // would compare addresses.
    if (std::string(edit.before) != edit.after) {
        EXPECT_TRUE(bridge.heardLine("caret " + std::to_string(edit.caret) + " in entry \"\""));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Entry, AccessibleEditing,
    ::testing::Values(
        Edit{"InsertStopsAtTheLimit",
             [](Tree& t, NodeId n) {
                 // The offset goes in as the place to insert and comes back just past what was
                 // accepted. Ten digits are offered and nine fit, so it ends at 9.
                 int at = 0;
                 return t.insertText(n, at, "1234567890") && at == 9;
             },
             "", "123456789", 9},
        Edit{"InsertAtAnOffset",
             [](Tree& t, NodeId n) {
                 // "23" goes between the digits of "14", and the offset moves from 1 to 3.
                 int at = 1;
                 return t.insertText(n, at, "23") && at == 3;
             },
             "14", "1234", 3},
        // Control characters would be keys, not text: they are left out.
        Edit{"InsertLeavesOutControls",
             [](Tree& t, NodeId n) {
                 // The literal below is split after \x16 because a hex escape takes in every hex
                 // digit that follows, and would swallow the 2. Of the five characters just 1 and
                 // 2 remain, so the offset ends at 2.
                 int at = 0;
                 return t.insertText(n, at,
                                     "1\x01\x16"
                                     "2\r");
             },
             "", "12", 2},
        Edit{"Delete", [](Tree& t, NodeId n) { return t.deleteText(n, 1, 3); }, "1234", "14", 1},
        Edit{"DeleteToTheEnd", [](Tree& t, NodeId n) { return t.deleteText(n, 2, -1); }, "1234",
             "12", 2},
        Edit{"SetText", [](Tree& t, NodeId n) { return t.setText(n, "97"); }, "1234", "97", 2},
        Edit{"SetTextToNothing", [](Tree& t, NodeId n) { return t.setText(n, ""); }, "1234", "", 0},
        Edit{"SetTextPastTheLimit", [](Tree& t, NodeId n) { return t.setText(n, "12345678901"); },
             "1", "123456789", 9},
        Edit{"MoveTheCaret", [](Tree& t, NodeId n) { return t.setCaret(n, 1); }, "123", "123", 1}),
    [](const ::testing::TestParamInfo<Edit>& info) { return std::string(info.param.name); });

TEST_F(AccessibleProgram, EditsTellWhatWentOutAndCameIn) {
    session.type("1234");
    clearHeard();
    // The end is not included: 1 to 3 covers the "23" of "1234". Typing 9 over it leaves "194"
    // with the caret at 2, told as one deletion followed by one insertion.
    onGui([&] { return tree().setSelection(entry(), 1, 3); });
    int start = 0, end = 0;
    EXPECT_TRUE(onGui([&] { return tree().selection(entry(), start, end); }));
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 3);
    session.type("9");
    EXPECT_EQ(entryText(), "194");
    EXPECT_TRUE(bridge.heardInOrder({"delete \"23\" at 1 in entry \"\"",
                                     "insert \"9\" at 1 in entry \"\"", "caret 2 in entry \"\""}));
}

TEST_F(AccessibleProgram, AboutOpensByItsMenuItemAndClosesByOk) {
    clearHeard();
    // The action has to return while the box is still up, since the box is not closed until
    // further down in this test. The idle that follows lets it appear.
    ASSERT_TRUE(onGui([&] { return tree().doAction(find(Role::MenuItem, "About")); }));
    session.idle();
    NodeId box = onGui([&] { return find(Role::Alert, "About"); });
    ASSERT_NE(box, 0u);
    EXPECT_TRUE(bridge.heardInOrder({"add alert \"About\" to application \"a11y-tests\" at 1",
                                     "disable frame \"loQuarn\"", "deactivate frame \"loQuarn\"",
                                     "activate alert \"About\"", "focus push button \"OK\""}));
    NodeId text = onGui([&] { return tree().children(box).front(); });
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the text begins with the line, whatever comes after it.
    EXPECT_EQ(onGui([&] { return tree().text(text); }).rfind("loQuarn Version:1.01.02\n", 0), 0u);
    // The main window takes nothing from a screen reader while the box is up.
    EXPECT_FALSE(onGui([&] { return tree().doAction(find(Role::PushButton, "Submit")); }));
    EXPECT_FALSE(onGui([&] { return tree().setText(entry(), "1"); }));
    EXPECT_FALSE(onGui([&] { return tree().doAction(find(Role::MenuItem, "Help")); }));

    clearHeard();
    // The search starts at the box, so an OK elsewhere in the tree could not be pressed by
    // mistake.
    ASSERT_TRUE(onGui([&] { return tree().doAction(find(Role::PushButton, "OK", box)); }));
    session.idle();
    EXPECT_EQ(onGui([&] { return find(Role::Alert, "About"); }), 0u);
    // The frame must be enabled again before it is activated, and the focus comes last, back on
    // the field the user left.
    EXPECT_TRUE(bridge.heardInOrder({"remove alert \"\" from application \"a11y-tests\"",
                                     "enable frame \"loQuarn\"", "activate frame \"loQuarn\"",
                                     "focus entry \"\""}));
}

TEST_F(AccessibleProgram, OpenMenuIsAWindowWhoseItemsChoose) {
    clearHeard();
    ASSERT_TRUE(onGui([&] { return tree().doAction(find(Role::Menu, "Help")); }));
    session.idle();
    NodeId popup = onGui([&] { return find(Role::PopupMenu, "Help"); });
    ASSERT_NE(popup, 0u);
    EXPECT_TRUE(bridge.heardLine("add popup menu \"Help\" to application \"a11y-tests\" at 1"));
    std::vector<NodeId> items = onGui([&] { return tree().children(popup); });
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(onGui([&] { return tree().name(items[0]); }), "Help");
    // The bar's own items of the open menu now show where the popup's are.
    NodeId barItem = onGui([&] { return find(Role::MenuItem, "Help", find(Role::MenuBar, "")); });
    // With the menu open, two nodes stand for the same item. The search for the first began at the
    // menu bar, so that the popup's item, which has the same name, is not compared with itself.
    EXPECT_EQ(onGui([&] { return tree().extents(barItem, platform::a11y::Origin::Screen); }),
              onGui([&] { return tree().extents(items[0], platform::a11y::Origin::Screen); }));

    ASSERT_TRUE(onGui([&] { return tree().doAction(items[0]); }));
    session.idle();
    EXPECT_EQ(onGui([&] { return find(Role::PopupMenu, "Help"); }), 0u);
    EXPECT_NE(onGui([&] { return find(Role::Alert, "Help"); }), 0u);
    EXPECT_TRUE(bridge.heardLine("remove popup menu \"\" from application \"a11y-tests\""));
}

TEST_F(AccessibleProgram, ContextMenuItemsLieWhereTheyAreDrawn) {
    session.click(edit, 20, 8, 3);
    // "#32768" is the system's window class for menus. The shortcut menu has no heading to be
    // named after, so its node is found by an empty name.
    HWND shown = session.findTopLevel("#32768");
    ASSERT_NE(shown, nullptr);
    NodeId popup = onGui([&] { return find(Role::PopupMenu, ""); });
    ASSERT_NE(popup, 0u);
    std::vector<NodeId> items = onGui([&] { return tree().children(popup); });
    // The items below a separator too, which is thinner than the items around it.
    std::vector<platform::Rect> drawn = onGui([&] {
        std::vector<platform::Rect> places;
        // If the menu cannot be found the loop does not run, and the size check below fails with a
        // message instead of the test crashing on a null pointer.
        platform::Menu* menu = platform::findMenu(platform::menuOfPopup(shown));
        RECT client;
        GetClientRect(shown, &client);
        POINT origin{0, 0};
        // Item places are relative to the popup's client area, so they are moved by its screen
        // position before they are compared with the tree's screen extents.
        ClientToScreen(shown, &origin);
        for (size_t i = 0; menu != nullptr && i < menu->items.size(); ++i)
            places.push_back(platform::popupItemRect(menu, client.right, static_cast<int>(i))
                                 .offset(origin.x, origin.y));
        return places;
    });
    ASSERT_FALSE(items.empty());
    ASSERT_EQ(items.size(), drawn.size());
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(onGui([&] { return tree().extents(items[i], platform::a11y::Origin::Screen); }),
                  drawn[i]);
    }
    // Names read as the items show, without the ampersands that mark their access keys.
    std::vector<std::string> names;
    for (NodeId item : items) names.push_back(onGui([&] { return tree().name(item); }));
    EXPECT_EQ(names, (std::vector<std::string>{"Undo", "", "Cut", "Copy", "Paste", "Delete", "",
                                               "Select All"}));
    // The lines between the groups are separators, which nothing chooses: the menu stays.
    std::vector<std::string> roles;
    for (NodeId item : items) roles.push_back(roleName(onGui([&] { return tree().role(item); })));
    EXPECT_EQ(roles,
              (std::vector<std::string>{"menu item", "separator", "menu item", "menu item",
                                        "menu item", "menu item", "separator", "menu item"}));
    EXPECT_EQ(onGui([&] { return tree().actionName(items[1]); }), "");
    EXPECT_FALSE(onGui([&] { return tree().doAction(items[1]); }));
    // Nor does anything choose a greyed item (Copy, with nothing selected).
    EXPECT_FALSE(onGui([&] { return tree().doAction(items[3]); }));
    session.idle();
    // The same window must still be there after both refused actions: neither a separator nor a
    // greyed item may close the menu.
    EXPECT_EQ(session.findTopLevel("#32768"), shown);
    session.key(VK_ESCAPE);
}

// While the bridge's descriptors are polled, changes the display makes on its own still
// wake the program. The caret stops blinking first, so that no timer wakes it instead.
TEST_F(AccessibleProgram, ProgramHearsTheDisplayWhileTheBridgeWaits) {
    // The environment is shared by the whole process, so the variable is set for this one key
    // press and removed again before other tests can see it.
    setenv("LOQUARN_CARET_BLINK_TIME", "off", 1);
    session.key(VK_END);
    unsetenv("LOQUARN_CARET_BLINK_TIME");
    session.display().resizeScreen(640, 480);
    session.idle();
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
    NodeId frame = onGui([&] { return find(Role::Frame, "loQuarn"); });
    ASSERT_NE(frame, 0u);
    // The window goes away without the program having asked for it. The program must notice this
    // by itself, finish, and report a normal exit.
    session.display().destroyFromOutside(session.surfaceOf(main));
    ASSERT_TRUE(session.waitFinished());
    EXPECT_EQ(session.exitCode(), 0);
}

}  // namespace

// Every key reaches the screen reader before the program; a key it takes goes no further.
TEST_F(AccessibleProgram, ScreenReaderHearsKeysFirstAndKeepsItsOwn) {
    // Keys are compared by key code, not by the character typed, so the lower-case t in the text
    // below arrives as 'T'.
    bridge.takenKeys = {'T'};
    clearHeard();
    session.type("1t2");
    session.idle();
    EXPECT_EQ(entryText(), "12");
    // 49, 84 and 50 are the codes of 1, T and 2. The taken key is heard going down and up like the
    // others, though its letter never reaches the field.
    EXPECT_TRUE(bridge.heardInOrder(
        {"key down 49", "key up 49", "key down 84", "key up 84", "key down 50", "key up 50"}));
    EXPECT_TRUE(bridge.heardInOrder({"key down 49", "insert \"1\" at 0 in entry \"\"",
                                     "key down 50", "insert \"2\" at 1 in entry \"\""}));
}

// The focus follows the highlighted item as the menus are used from the keyboard, and goes
// back to the field when they close; the field's shortcut menu too.
TEST_F(AccessibleProgram, FocusFollowsTheMenusHighlight) {
    clearHeard();
    // F10 highlights File on the bar, Down opens it at Close, Right moves on to the Help menu with
    // its first item highlighted, and Down reaches About.
    session.key(VK_F10);
    session.key(VK_DOWN);
    session.key(VK_RIGHT);
    session.key(VK_DOWN);
    session.idle();
    EXPECT_TRUE(bridge.heardInOrder({"unfocus entry \"\"", "focus menu \"File\"",
                                     "unfocus menu \"File\"", "focus menu item \"Close\"",
                                     "focus menu item \"Help\"", "focus menu item \"About\""}));
    using platform::a11y::Focused;
    NodeId about = onGui([&] { return find(Role::MenuItem, "About", find(Role::MenuBar, "")); });
    EXPECT_TRUE(onGui([&] { return tree().states(about); }) & Focused);
    EXPECT_FALSE(onGui([&] { return tree().states(entry()); }) & Focused);
    clearHeard();
    // The first Escape closes the open menu and puts the highlight back on its heading; the second
    // leaves the bar and returns the focus to the field.
    session.key(VK_ESCAPE);
    session.key(VK_ESCAPE);
    session.idle();
    EXPECT_TRUE(bridge.heardInOrder({"unfocus menu item \"About\"", "focus menu \"Help\"",
                                     "unfocus menu \"Help\"", "focus entry \"\""}));

    session.click(edit, 20, 8, 3);
    ASSERT_NE(session.findTopLevel("#32768"), nullptr);
    clearHeard();
    session.key(VK_DOWN);
    session.idle();
    EXPECT_TRUE(bridge.heardLine("focus menu item \"Undo\""));
    session.key(VK_ESCAPE);
    session.idle();
    EXPECT_TRUE(bridge.heardLine("focus entry \"\""));
}

// Moving on to the bar's next menu tells the bar's new choice, then the menu's, then the focus
// on the item, so that a screen reader names the menu before its item; the open menu's popup
// window, which the focus does not go through, tells nothing. A shortcut menu's does.
TEST_F(AccessibleProgram, MenusTellTheirChoiceBeforeTheFocus) {
    session.key(VK_F10);
    session.key(VK_DOWN);
    session.idle();
    clearHeard();
    session.key(VK_RIGHT);
    session.idle();
    EXPECT_TRUE(bridge.heardInOrder(
        {"choose in menu bar \"\"", "choose in menu \"Help\"", "focus menu item \"Help\""}));
    // Heard lines are searched for the words rather than a whole line, so a choice told by a popup
    // of whatever name would fail.
    for (const std::string& line : bridge.heard)
        EXPECT_EQ(line.find("choose in popup menu"), std::string::npos) << line;
    session.key(VK_ESCAPE);
    session.key(VK_ESCAPE);

    session.click(edit, 20, 8, 3);
    ASSERT_NE(session.findTopLevel("#32768"), nullptr);
    clearHeard();
    session.key(VK_DOWN);
    session.idle();
    EXPECT_TRUE(bridge.heardInOrder({"choose in popup menu \"\"", "focus menu item \"Undo\""}));
    session.key(VK_ESCAPE);
}

// The result line describes the field; a new one is told before the focus comes back.
TEST_F(AccessibleProgram, ResultLineDescribesTheField) {
    EXPECT_EQ(onGui([&] { return tree().description(entry()); }), "");
    session.type("100");
    clearHeard();
    onGui([&] { return tree().doAction(find(Role::PushButton, "Submit")); });
    session.idle();
    NodeId result = onGui([&] { return find(Role::Label, "Highest Prime Is: 97"); });
    EXPECT_EQ(onGui([&] { return tree().description(entry()); }), "Highest Prime Is: 97");
    EXPECT_EQ(onGui([&] { return tree().describedBy(entry()); }), result);
    // The description has to come first, so that a reader speaking the field as it regains the
    // focus already has the new result.
    EXPECT_TRUE(bridge.heardInOrder({"describe entry \"\"", "focus entry \"\""}));
    // The same number again draws the same line: nothing new to tell.
    clearHeard();
    onGui([&] { return tree().doAction(find(Role::PushButton, "Submit")); });
    session.idle();
    EXPECT_FALSE(bridge.heardLine("describe entry \"\""));
}

// A selection that goes away without the caret moving is told all the same.
TEST_F(AccessibleProgram, SelectionChangesAreTold) {
    session.type("100");
    session.key(VK_HOME);
    clearHeard();
    // From the start of the field, Shift with End selects all three digits and takes the caret
    // from 0 to 3, so both changes are told.
    session.key(VK_END, platform::ShiftKey);
    session.idle();
    EXPECT_TRUE(bridge.heardInOrder({"caret 3 in entry \"\"", "selection entry \"\""}));
    clearHeard();
    // Right drops the selection to its end, where the caret already is. The position stays 3, so
    // the selection event is the sole sign that something changed.
    session.key(VK_RIGHT);
    session.idle();
    EXPECT_FALSE(bridge.heardLine("caret 3 in entry \"\""));
    EXPECT_TRUE(bridge.heardLine("selection entry \"\""));
}

// A screen reader that starts listening late hears where the user is.
TEST_F(AccessibleProgram, LateScreenReaderHearsTheActiveWindowAndFocus) {
    // Drops the activation and focus told at start-up, so the two lines expected below can only
    // come from the announcement.
    clearHeard();
    session.onGui([] { platform::a11y::announceWhereFocusIs(); });
    EXPECT_TRUE(bridge.heardInOrder({"activate frame \"loQuarn\"", "focus entry \"\""}));
}
