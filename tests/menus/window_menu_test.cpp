// The window menu on Alt+Space: its items, greyed by the window's state and styles, each a
// system command to the window, which the display carries out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu_driver.h"

namespace {

using menus::openPopup;
using platform::AltKey;
using platform::WindowOperation;

enum Item { Restore = 0, Move = 1, Size = 2, Minimize = 3, Maximize = 4, Close = 6 };

struct Shown {
    std::string label;
    std::string shortcut;
    bool usable;
};

std::vector<Shown> itemsShown(HWND popup) {
    std::vector<Shown> shown;
    for (const platform::MenuItem& item : menus::popupMenuShown(popup)->items)
        shown.push_back({platform::itemLabel(item.text), platform::itemShortcut(item.text),
                         platform::isUsable(item)});
    return shown;
}

bool operator==(const Shown& a, const Shown& b) {
    return a.label == b.label && a.shortcut == b.shortcut && a.usable == b.usable;
}

void PrintTo(const Shown& item, std::ostream* os) {
    *os << item.label << (item.usable ? "" : " (greyed)");
}

void openWindowMenu(harness::Session& session) {
    session.key(VK_SPACE, AltKey);
}

class ProgramWindowMenu : public ::testing::Test {
  protected:
    harness::Session session;
    HWND main = session.mainWindow();
    HWND edit = session.findChild(main, "EDIT");

    std::vector<WindowOperation> operations() {
        return session.display().surface(session.surfaceOf(main)).operations;
    }
};

TEST_F(ProgramWindowMenu, AltSpaceOpensItAtTheWindowsCornerWithItsItems) {
    openWindowMenu(session);
    HWND popup = openPopup(session);
    ASSERT_NE(popup, nullptr);
    // The program took the maximize box away, and the window is neither minimized nor
    // maximized: Restore and Maximize are greyed.
    EXPECT_EQ(itemsShown(popup), (std::vector<Shown>{{"Restore", "", false},
                                                     {"Move", "", true},
                                                     {"Size", "", true},
                                                     {"Minimize", "", true},
                                                     {"Maximize", "", false},
                                                     {"", "", false},
                                                     {"Close", "Alt+F4", true}}));
    RECT place;
    GetWindowRect(popup, &place);
    platform::Rect content = platform::contentRect(platform::findWindow(main));
    EXPECT_EQ(place.left, content.left);
    EXPECT_EQ(place.top, content.top);
    // Opened from the keyboard, it shows where its access keys are: under the C of Close.
    EXPECT_EQ(platform::itemAccessKeyPlace(menus::popupMenuShown(popup)->items[Close].text), 0);
    session.key(VK_ESCAPE);
    EXPECT_EQ(openPopup(session), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
    // The field has the keys again.
    session.type("7");
    EXPECT_EQ(menus::textOf(edit), "7");
}

struct ItemCase {
    const char* name;
    std::vector<unsigned> keys;  // after Alt+Space
    bool clicked;                // the item clicked instead, by its index in `item`
    int item;
    std::vector<WindowOperation> operations;
    bool menuStays;  // a greyed item chooses nothing
    int beeps;
};

void PrintTo(const ItemCase& c, std::ostream* os) {
    *os << c.name;
}

class WindowMenuItems : public ProgramWindowMenu, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(WindowMenuItems, StartWhatTheySay) {
    const ItemCase& given = GetParam();
    openWindowMenu(session);
    ASSERT_NE(openPopup(session), nullptr);
    int beeps = session.display().beeps();
    if (given.clicked) {
        menus::clickPopupItem(session, given.item);
    } else {
        for (unsigned key : given.keys) session.key(key);
    }
    EXPECT_EQ(operations(), given.operations);
    EXPECT_EQ(openPopup(session) != nullptr, given.menuStays);
    EXPECT_EQ(session.display().beeps() - beeps, given.beeps);
    bool minimized = given.operations == std::vector<WindowOperation>{WindowOperation::Minimize};
    EXPECT_EQ(IsIconic(main) != FALSE, minimized);
    EXPECT_FALSE(session.finished());
    if (given.menuStays) session.key(VK_ESCAPE);
}

INSTANTIATE_TEST_SUITE_P(
    EveryItem, WindowMenuItems,
    ::testing::Values(
        ItemCase{"MoveByKeys",
                 {VK_DOWN, VK_DOWN, VK_RETURN},
                 false,
                 0,
                 {WindowOperation::Move},
                 false,
                 0},
        ItemCase{"SizeByClick", {}, true, Size, {WindowOperation::Size}, false, 0},
        ItemCase{"SizeByAccessKey", {'S'}, false, 0, {WindowOperation::Size}, false, 0},
        ItemCase{"MinimizeByAccessKey", {'N'}, false, 0, {WindowOperation::Minimize}, false, 0},
        ItemCase{"MinimizeByClick", {}, true, Minimize, {WindowOperation::Minimize}, false, 0},
        ItemCase{"GreyedRestoreByClick", {}, true, Restore, {}, true, 0},
        ItemCase{"GreyedMaximizeByAccessKey", {'X'}, false, 0, {}, true, 0},
        ItemCase{"NoSuchAccessKey", {'Q'}, false, 0, {}, true, 1}),
    [](const ::testing::TestParamInfo<ItemCase>& info) { return std::string(info.param.name); });

// Close goes the way of the close box: WM_CLOSE, then the program ends with 0.
TEST(ProgramWindowMenuClose, EndsTheProgramWithZero) {
    for (bool byKeys : {true, false}) {
        SCOPED_TRACE(byKeys ? "keys" : "click");
        harness::Session run;
        HWND window = run.mainWindow();
        run.key(VK_SPACE, AltKey);
        ASSERT_NE(openPopup(run), nullptr);
        if (byKeys) {
            run.key(VK_UP);  // from no item, Up goes round to the last: Close
            run.key(VK_RETURN);
        } else {
            menus::clickPopupItem(run, Close);
        }
        ASSERT_TRUE(run.waitFinished());
        EXPECT_EQ(run.exitCode(), 0);
        EXPECT_FALSE(IsWindow(window));
    }
}

// A window of our own, to see what the window menu tells it and how its styles and state
// grey the items.
struct Seen {
    std::vector<MSG> messages;
};
Seen seen;
DWORD ownStyle = 0;

LRESULT CALLBACK seeingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITMENU:
        case WM_INITMENUPOPUP:
        case WM_SYSCOMMAND:
        case WM_MENUCHAR:
        case WM_ENTERMENULOOP:
        case WM_EXITMENULOOP:
            seen.messages.push_back(MSG{window, message, wParam, lParam, 0, {0, 0}});
            break;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int ownWindowMain() {
    seen = Seen{};
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = seeingProcedure;
    windowClass.lpszClassName = "WindowMenuSeer";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "WindowMenuSeer", "seer", ownStyle, 100, 100, 300, 200,
                                  nullptr, nullptr, nullptr, nullptr);
    ShowWindow(window, SW_SHOW);
    return harness::runMessageLoop();
}

TEST(OwnWindowMenu, TellsTheWindowAsWindowsDoes) {
    ownStyle = WS_OVERLAPPEDWINDOW;
    harness::Session session{ownWindowMain};
    HWND window = session.findTopLevel("WindowMenuSeer");
    session.key(VK_SPACE, AltKey);
    HWND popup = openPopup(session);
    ASSERT_NE(popup, nullptr);
    HMENU menu = platform::menuOfPopup(popup);
    session.key('Q');
    session.key('N');
    ASSERT_EQ(seen.messages.size(), 7u);
    std::vector<UINT> order;
    for (const MSG& entry : seen.messages) order.push_back(entry.message);
    EXPECT_EQ(order,
              (std::vector<UINT>{WM_SYSCOMMAND, WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP,
                                 WM_MENUCHAR, WM_EXITMENULOOP, WM_SYSCOMMAND}));
    // Alt and Space come as the key menu's command, with the space.
    EXPECT_EQ(seen.messages[0].wParam, static_cast<WPARAM>(SC_KEYMENU));
    EXPECT_EQ(seen.messages[0].lParam, ' ');
    EXPECT_EQ(reinterpret_cast<HMENU>(seen.messages[2].wParam), menu);
    // The window menu's popup says so in its high word.
    EXPECT_EQ(seen.messages[3].lParam, MAKELPARAM(0, TRUE));
    // A letter of no item: the character, the menu's kind and the menu.
    EXPECT_EQ(seen.messages[4].wParam, MAKEWPARAM('q', MF_POPUP | MF_SYSMENU));
    EXPECT_EQ(reinterpret_cast<HMENU>(seen.messages[4].lParam), menu);
    EXPECT_EQ(seen.messages[6].wParam, static_cast<WPARAM>(SC_MINIMIZE));
    EXPECT_TRUE(IsIconic(window));
}

struct StyleCase {
    const char* name;
    DWORD style;
    bool opens;
    std::vector<bool> usable;  // Restore, Move, Size, Minimize, Maximize
};

void PrintTo(const StyleCase& c, std::ostream* os) {
    *os << c.name;
}

class WindowMenuStyles : public ::testing::TestWithParam<StyleCase> {};

TEST_P(WindowMenuStyles, GreyWhatTheWindowCannotDo) {
    ownStyle = GetParam().style;
    harness::Session session{ownWindowMain};
    int beeps = session.display().beeps();
    session.key(VK_SPACE, AltKey);
    HWND popup = openPopup(session);
    ASSERT_EQ(popup != nullptr, GetParam().opens);
    if (popup == nullptr) {
        // Alt+Space is a key like any other then: no menu, no beep.
        EXPECT_EQ(session.display().beeps(), beeps);
        return;
    }
    std::vector<bool> usable;
    for (const Shown& item : itemsShown(popup)) usable.push_back(item.usable);
    std::vector<bool> expected = GetParam().usable;
    expected.insert(expected.end(), {false, true});  // the separator, Close
    EXPECT_EQ(usable, expected);
    session.key(VK_ESCAPE);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, WindowMenuStyles,
    ::testing::Values(
        StyleCase{"Overlapped", WS_OVERLAPPEDWINDOW, true, {false, true, true, true, true}},
        StyleCase{"FixedWithoutBoxes",
                  WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU,
                  true,
                  {false, true, false, false, false}},
        StyleCase{"Maximized",
                  WS_OVERLAPPEDWINDOW | WS_MAXIMIZE,
                  true,
                  {true, false, false, true, false}},
        StyleCase{"WithoutSystemMenu", WS_OVERLAPPED | WS_CAPTION, false, {}}),
    [](const ::testing::TestParamInfo<StyleCase>& info) { return std::string(info.param.name); });

}  // namespace
