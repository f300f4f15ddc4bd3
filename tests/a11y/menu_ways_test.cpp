// Every way of choosing a menu item gives the same result in every menu of the program:
// the bar's Help menu and the entry field's shortcut menu, each chosen with the mouse, with
// the arrow keys, with a screen reader's click and, in the shortcut menu, whose items have
// access keys, with an item's letter.
#include <gtest/gtest.h>

#include <string>

#include "menu_driver.h"
#include "silent_bridge.h"
#include "tree.h"

namespace {

using platform::a11y::NodeId;
using platform::a11y::Role;
using platform::a11y::Tree;

using a11ytest::SilentBridge;

enum class Source { BarMenu, ShortcutMenu };
enum class Way { Mouse, Keys, Letter, ScreenReader };

struct Case {
    Source source;
    Way way;
};

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    static const char* sources[] = {"BarMenu", "ShortcutMenu"};
    static const char* ways[] = {"Mouse", "Keys", "Letter", "ScreenReader"};
    return std::string(sources[static_cast<int>(info.param.source)]) +
           ways[static_cast<int>(info.param.way)];
}

struct Attached {
    explicit Attached(platform::a11y::Bridge* bridge) { platform::a11y::attachBridge(bridge); }
};

class MenuWays : public ::testing::TestWithParam<Case> {
  protected:
    SilentBridge bridge;
    Attached attached{&bridge};
    harness::Session session;
    HWND main = session.mainWindow();
    HWND edit = session.findChild(main, "EDIT");

    static Tree& tree() { return platform::a11y::accessibleTree(); }

    static NodeId find(Role role, const std::string& name, NodeId from) {
        for (NodeId child : tree().children(from)) {
            if (tree().role(child) == role && tree().name(child) == name) return child;
            if (NodeId found = find(role, name, child)) return found;
        }
        return 0;
    }

    // A screen reader's click on a node found by role and name, under `within` when given.
    bool screenReaderClick(Role role, const std::string& name, Role withinRole = Role::Application,
                           const std::string& withinName = "") {
        bool done = false;
        session.onGui([&] {
            NodeId from = tree().root();
            if (withinRole != Role::Application) from = find(withinRole, withinName, from);
            NodeId node = from != 0 ? find(role, name, from) : 0;
            done = node != 0 && tree().doAction(node);
        });
        session.idle();
        return done;
    }

    // Help > About, whose command opens the About box.
    void chooseAboutInTheBar(Way way) {
        switch (way) {
            case Way::Mouse:
                menus::choose(session, main, 1, 1);
                return;
            case Way::Keys:
                for (unsigned key : {VK_F10, VK_RIGHT, VK_DOWN, VK_DOWN, VK_RETURN})
                    session.key(key);
                return;
            default:  // a screen reader's clicks
                ASSERT_TRUE(screenReaderClick(Role::Menu, "Help"));
                ASSERT_NE(menus::openPopup(session), nullptr);
                ASSERT_TRUE(screenReaderClick(Role::MenuItem, "About", Role::PopupMenu, "Help"));
                return;
        }
    }

    // The field's Select All, opened with the mouse's right button or the Menu key.
    void chooseSelectAllInTheField(Way way) {
        if (way == Way::Mouse) {
            session.click(edit, 20, 8, 3);
            menus::clickPopupItem(session, 7);
            return;
        }
        session.key(VK_APPS);
        ASSERT_NE(menus::openPopup(session), nullptr);
        switch (way) {
            case Way::Keys:
                session.key(VK_UP);  // from none, Up goes round to the last item
                session.key(VK_RETURN);
                return;
            case Way::Letter:
                session.key('A');
                return;
            default:
                ASSERT_TRUE(screenReaderClick(Role::MenuItem, "Select All", Role::PopupMenu, ""));
                return;
        }
    }
};

TEST_P(MenuWays, TheItemIsChosenAndTheMenuCloses) {
    Case given = GetParam();
    if (given.source == Source::BarMenu) {
        chooseAboutInTheBar(given.way);
        HWND box = session.findTopLevel(menus::boxClass);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(menus::textOf(box), "About");
    } else {
        session.type("123");
        chooseSelectAllInTheField(given.way);
        DWORD start = 0, end = 0;
        session.onGui([&] {
            SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                         reinterpret_cast<LPARAM>(&end));
        });
        EXPECT_EQ(start, 0u);
        EXPECT_EQ(end, 3u);
    }
    EXPECT_EQ(menus::openPopup(session), nullptr);
}

INSTANTIATE_TEST_SUITE_P(EveryMenuEveryWay, MenuWays,
                         ::testing::Values(Case{Source::BarMenu, Way::Mouse},
                                           Case{Source::BarMenu, Way::Keys},
                                           Case{Source::BarMenu, Way::ScreenReader},
                                           Case{Source::ShortcutMenu, Way::Mouse},
                                           Case{Source::ShortcutMenu, Way::Keys},
                                           Case{Source::ShortcutMenu, Way::Letter},
                                           Case{Source::ShortcutMenu, Way::ScreenReader}),
                         caseName);

// The window menu reaches a screen reader as the other menus do: a popup menu with its items,
// the greyed ones not enabled, each chosen by the screen reader's click.
TEST(WindowMenuForAScreenReader, ShowsItsItemsAndChoosesThem) {
    SilentBridge bridge;
    Attached attached{&bridge};
    harness::Session session;
    HWND main = session.mainWindow();
    session.key(VK_SPACE, platform::AltKey);
    ASSERT_NE(menus::openPopup(session), nullptr);
    Tree& tree = platform::a11y::accessibleTree();
    std::vector<std::string> names;
    std::vector<bool> enabled;
    NodeId minimize = 0;
    session.onGui([&] {
        NodeId popup = 0;
        for (NodeId window : tree.children(tree.root()))
            if (tree.role(window) == Role::PopupMenu) popup = window;
        for (NodeId item : popup != 0 ? tree.children(popup) : std::vector<NodeId>{}) {
            names.push_back(tree.name(item));
            enabled.push_back((tree.states(item) & platform::a11y::Enabled) != 0);
            if (tree.name(item) == "Minimize") minimize = item;
        }
    });
    EXPECT_EQ(names, (std::vector<std::string>{"Restore", "Move", "Size", "Minimize", "Maximize",
                                               "", "Close"}));
    EXPECT_EQ(enabled, (std::vector<bool>{false, true, true, true, false, false, true}));
    ASSERT_NE(minimize, 0u);
    bool done = false;
    session.onGui([&] { done = tree.doAction(minimize); });
    session.idle();
    EXPECT_TRUE(done);
    EXPECT_EQ(menus::openPopup(session), nullptr);
    EXPECT_TRUE(IsIconic(main));
}

}  // namespace
