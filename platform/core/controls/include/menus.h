// Menus: the data behind HMENU, the menu bar's items in a window's non-client area and the
// popups' geometry, the rules of choosing, and the highlight. The window manager asks for
// what it needs through SystemControls; the accessible tree reads them here.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backend.h"
#include "menu_bar.h"

namespace platform {

struct MenuItem {
    UINT flags = 0;
    UINT_PTR id = 0;
    HMENU popup = nullptr;
    std::string text;
};

struct Menu {
    HMENU handle = nullptr;
    bool popup = false;
    std::vector<MenuItem> items;
    // Of a menu bar: set by hoverMenuBar and showMenuBarItem only.
    int highlighted = -1;        // the bar item shown selected, -1 for none
    bool highlightOpen = false;  // whether it is shown open, with its popup up
};

struct MenuTable {
    std::map<uintptr_t, std::unique_ptr<Menu>> menus;
    uintptr_t nextHandle = 0x40000;
};

Menu* findMenu(HMENU handle);

// Draws the menu bar of a top-level window into its surface pixels.
void paintMenuBar(HWND window);
// The place of a bar item in its window's surface pixels; empty past the last item.
Rect menuBarItemRect(HWND window, int index);
// Shows a bar item as hot while the pointer rests on it; -1 shows none. An open item
// keeps its look.
void hoverMenuBar(HWND window, int item);
// Shows `item` of the bar `bar` of `window` highlighted, open or not; -1 shows none.
void showMenuBarItem(HWND window, HMENU bar, int item, bool open);
// The bar item at a surface point, or -1.
int menuBarItemAt(HWND window, int surfaceX, int surfaceY);

// Popup menus: items one under the other, with room on the left for check marks.
constexpr int popupItemHeight = 22;
// The border and the gap above the first item and below the last.
constexpr int popupPadding = 3;
constexpr int popupTextLeft = 30;   // from the popup's left edge to the text of its items
constexpr int popupTextRight = 32;  // after the widest text, as Windows leaves for shortcuts
constexpr int popupSeparatorHeight = 9;
constexpr int popupShortcutGap = 24;  // from the widest text to the column of shortcuts
// Where the column of shortcuts begins, from the popup's left edge.
int popupShortcutLeft(const Menu* menu);
// The place of a popup item in the popup window's client area, for menus of text items.
Rect popupItemRect(int clientWidth, int index);
// The same for any menu: separators are thinner than text items.
Rect popupItemRect(const Menu* menu, int clientWidth, int index);
// The item at a y coordinate of a popup's client area, or -1 between and around items.
int popupItemAt(const Menu* menu, int clientY);
// The size of the popup window that shows a menu.
int popupMenuWidth(const Menu* menu);
int popupMenuHeight(const Menu* menu);

// An item's text as shown, up to a tab: an ampersand marks the next letter as its access
// key, and two stand for one.
std::string itemLabel(const std::string& text);
// What follows the tab of an item's text, shown in a column of its own (a shortcut).
std::string itemShortcut(const std::string& text);
// The access key of an item's text, in upper case: the letter its ampersand marks; 0 when
// it marks none, as with every item of a program that writes no ampersand.
char itemAccessKey(const std::string& text);
// Where that letter stands in the item's label, or -1.
int itemAccessKeyPlace(const std::string& text);
bool isSeparator(const MenuItem& item);
// Whether choosing the item does something: neither a separator nor greyed nor disabled.
bool isUsable(const MenuItem& item);

// The selectable item `step` places from `from` in a popup, going round; -1 when none.
int nextSelectableItem(const Menu* menu, int from, int step);
// Where the popup of a bar item opens, on the screen: just under the item, kept on the
// screen; above the bar when there is no room below.
POINT barPopupPlace(HWND owner, int index, int width, int height);
// Whether a screen point lies on the menu bar of `owner`, and on which item (-1 between).
bool menuBarAtScreenPoint(HWND owner, POINT point, int& item);

void destroyMenuTree(HMENU handle);

}  // namespace platform
