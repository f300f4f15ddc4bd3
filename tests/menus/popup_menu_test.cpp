// Menus with separators and greyed items, in a window's menu bar and opened with
// TrackPopupMenu, seen from a window of our own.
#include <gtest/gtest.h>

#include <vector>

#include "menu_driver.h"

namespace {

// Drives Win32 popup menus through a harness session and checks what is highlighted, what closes
// the menu and which commands reach the window. A test's session runs ownProgram, which builds one
// window with a single bar popup and then pumps messages. Menu choices arrive as WM_COMMAND in
// ownProc, which appends their ids to the fixture's vector through a global pointer, so that
// pointer must be set before the session starts. Tests of the bar use that popup; the others build
// a fresh menu of the same four entries and track it.
constexpr UINT firstId = 11;
constexpr UINT greyedId = 12;
constexpr UINT lastId = 13;

// Points at the running fixture's `seen`; ownProc writes through it without a null check.
std::vector<WPARAM>* commands = nullptr;
HWND ownWindow = nullptr;
HMENU barPopup = nullptr;

LRESULT CALLBACK ownProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The low word of wParam holds the menu item's id.
    if (message == WM_COMMAND) commands->push_back(LOWORD(wParam));
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcA(window, message, wParam, lParam);
}

// First, a separator, a greyed item, Last.
HMENU itemsWithASeparatorAndAGreyedOne() {
    // Positions count the separator: First is 0, the separator 1, Greyed 2 and Last 3. The tests
    // use these numbers for highlights and clicks.
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, firstId, "&First");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING | MF_GRAYED, greyedId, "&Greyed");
    AppendMenuA(menu, MF_STRING, lastId, "&Last");
    return menu;
}

int ownProgram() {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = ownProc;
    windowClass.lpszClassName = "WithMenus";
    RegisterClassA(&windowClass);
    ownWindow = CreateWindowExA(0, "WithMenus", "menus", WS_OVERLAPPEDWINDOW, 100, 100, 300, 200,
                                nullptr, nullptr, nullptr, nullptr);
    HMENU bar = CreateMenu();
    barPopup = itemsWithASeparatorAndAGreyedOne();
    // With MF_POPUP the id argument carries the submenu's handle. The popup then belongs to the
    // bar, and the bar to the window, so neither is destroyed by hand.
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(barPopup), "Menu");
    SetMenu(ownWindow, bar);
    ShowWindow(ownWindow, SW_SHOW);
    return harness::runMessageLoop();
}

class PopupMenus : public ::testing::Test {
  protected:
    std::vector<WPARAM> seen;
    // Exists for its side effect. Members are initialized in declaration order, so `commands` is
    // set before `session` starts the program, and `session` is destroyed before `seen`.
    std::vector<WPARAM>* installed = (commands = &seen);
    harness::Session session{ownProgram};

    // Opens a menu of its own at a screen point and tracks it until it closes.
    void track(UINT flags, BOOL& result) {
        // The tests go on to press keys while the menu is open, so `flags` is copied, but `result`
        // is written only once TrackPopupMenu returns. The caller's variable must outlive the
        // menu.
        session.display().runOnLayerThread([this, flags, &result] {
            HMENU menu = itemsWithASeparatorAndAGreyedOne();
            result = TrackPopupMenu(menu, flags, 400, 300, 0, ownWindow, nullptr);
            // This menu is attached to no window, so nothing else would free it.
            DestroyMenu(menu);
        });
        session.idle();
    }
};

TEST_F(PopupMenus, TheBarsKeyboardSkipsSeparatorsAndCannotChooseGreyedItems) {
    session.key(VK_F10);
    session.key(VK_DOWN);
    HWND popup = menus::openPopup(session);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(platform::hotItemOfPopup(popup), 0);
    session.key(VK_DOWN);
    // Down passes over the separator at 1 but does stop on the greyed item at 2.
    EXPECT_EQ(platform::hotItemOfPopup(popup), 2);
    session.key(VK_RETURN);
    EXPECT_EQ(menus::openPopup(session), popup) << "a greyed item keeps the menu open";
    session.key(VK_DOWN);
    EXPECT_EQ(platform::hotItemOfPopup(popup), 3);
    session.key(VK_DOWN);
    // Down from the last item wraps to the first, and Up below wraps back.
    EXPECT_EQ(platform::hotItemOfPopup(popup), 0);
    session.key(VK_UP);
    EXPECT_EQ(platform::hotItemOfPopup(popup), 3);
    session.key(VK_RETURN);
    EXPECT_EQ(seen, std::vector<WPARAM>{lastId});
}

TEST_F(PopupMenus, TheBarsPopupIsLaidOutWithThinSeparators) {
    menus::clickBarItem(session, ownWindow, 0);
    HWND popup = menus::openPopup(session);
    ASSERT_NE(popup, nullptr);
    RECT place;
    GetWindowRect(popup, &place);
    // Three items at full height, one separator at its own, and padding above and below.
    EXPECT_EQ(place.bottom - place.top, 2 * platform::popupPadding + 3 * platform::popupItemHeight +
                                            platform::popupSeparatorHeight);
    // Clicks on the separator and on the greyed item do nothing; Last is chosen.
    menus::clickPopupItem(session, 1);
    menus::clickPopupItem(session, 2);
    EXPECT_EQ(menus::openPopup(session), popup);
    menus::clickPopupItem(session, 3);
    EXPECT_EQ(menus::openPopup(session), nullptr);
    EXPECT_EQ(seen, std::vector<WPARAM>{lastId});
}

TEST_F(PopupMenus, EnableMenuItemGreysAndGivesThePreviousState) {
    session.onGui([] {
        // The return value is the state before the call: greyed here, enabled for First below.
        EXPECT_EQ(EnableMenuItem(barPopup, greyedId, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
        EXPECT_EQ(EnableMenuItem(barPopup, 0, MF_BYPOSITION | MF_GRAYED), MF_ENABLED);
        // By command it looks into the bar's popups too.
        EXPECT_EQ(EnableMenuItem(GetMenu(ownWindow), lastId, MF_GRAYED), MF_ENABLED);
        // No item has id 99, and position 9 lies past the four entries; both give -1.
        EXPECT_EQ(EnableMenuItem(barPopup, 99, MF_GRAYED), -1);
        EXPECT_EQ(EnableMenuItem(barPopup, 9, MF_BYPOSITION | MF_GRAYED), -1);
    });
    // Now only the middle item can be chosen.
    session.key(VK_F10);
    session.key(VK_DOWN);
    // First is highlighted but now greyed, so Return leaves the menu open and the next Down
    // reaches position 2.
    session.key(VK_RETURN);
    session.key(VK_DOWN);
    session.key(VK_RETURN);
    EXPECT_EQ(seen, std::vector<WPARAM>{greyedId});
}

TEST_F(PopupMenus, TrackPopupMenuReturnsTheChoiceOrSendsItAsACommand) {
    struct Case {
        const char* name;
        UINT flags;
        BOOL result;
        std::vector<WPARAM> commands;
    };
    const Case cases[] = {
        {"returning the command", TPM_RETURNCMD, static_cast<BOOL>(lastId), {}},
        {"as a command", 0, TRUE, {lastId}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        // Neither outcome gives -1, so a result never written fails the check.
        BOOL result = -1;
        track(c.flags, result);
        HWND popup = menus::openPopup(session);
        ASSERT_NE(popup, nullptr);
        RECT place;
        GetWindowRect(popup, &place);
        EXPECT_EQ(place.left, 400);
        EXPECT_EQ(place.top, 300);
        session.key('L');
        EXPECT_EQ(menus::openPopup(session), nullptr);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(seen, c.commands);
    }
    // Dismissed, it returns 0 and sends nothing.
    seen.clear();
    BOOL result = -1;
    track(TPM_RETURNCMD, result);
    session.key(VK_ESCAPE);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(seen.empty());
    // The greyed item's letter chooses nothing.
    track(TPM_RETURNCMD, result);
    session.key('G');
    EXPECT_NE(menus::openPopup(session), nullptr);
    session.key(VK_ESCAPE);
    EXPECT_EQ(result, 0);
}

TEST_F(PopupMenus, TrackPopupMenuStaysOnTheScreen) {
    BOOL result = -1;
    session.display().runOnLayerThread([&] {
        HMENU menu = itemsWithASeparatorAndAGreyedOne();
        // Too near the right and bottom edges for the menu to fit beyond the point.
        result = TrackPopupMenu(menu, TPM_RETURNCMD, 1915, 1075, 0, ownWindow, nullptr);
        DestroyMenu(menu);
    });
    session.idle();
    HWND popup = menus::openPopup(session);
    ASSERT_NE(popup, nullptr);
    RECT place;
    GetWindowRect(popup, &place);
    // It opens to the left of and above the point instead.
    EXPECT_EQ(place.right, 1915);
    EXPECT_EQ(place.bottom, 1075);
    // Closes the menu so that the tracking call returns while `result`, captured by reference,
    // still exists.
    session.key(VK_ESCAPE);
}

}  // namespace
