// Menus: HMENU objects, and the menu bar drawn in the non-client area above the client. The
// window manager keeps only which menu a window shows and the bar's strip of its surface.
#include "menus.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>

#include "controls_state.h"
#include "font.h"
#include "menu_bar.h"
#include "screen.h"

namespace platform {

namespace {

// Keeps the menus in one table keyed by handle, and works out the layout, text and painting of
// bars and popups from them. The table owns each Menu; other code holds handles and resolves them
// through findMenu, which gives null once a menu is destroyed. Painting and hit testing share the
// same rectangle functions, so a change to an item's size has to be made there to keep the two in
// step. Functions that alter a menu or its highlight then report the change or redraw the bar.
constexpr Pixel barColour = 0xFFFFFF;
constexpr Pixel barTextColour = 0x000000;
constexpr Pixel hotColour = 0xE5F3FF;
constexpr Pixel hotBorderColour = 0xCCE8FF;
constexpr Pixel openColour = 0xCCE8FF;
constexpr Pixel openBorderColour = 0x99D1FF;
constexpr int itemPadding = 7;  // on each side of an item's text

MenuTable& table() {
    return controlsState().menus;
}

HMENU newMenu(bool popup) {
    MenuTable& menus = table();
    // Handles are table keys, not addresses. The counter moves before use and does not go back
    // when a menu is destroyed, so a stale handle does not find a newer menu.
    menus.nextHandle += 4;
    auto menu = std::make_unique<Menu>();
    menu->handle = reinterpret_cast<HMENU>(menus.nextHandle);
    menu->popup = popup;
    // Copied out first, since the move below leaves `menu` null.
    HMENU handle = menu->handle;
    menus.menus[menus.nextHandle] = std::move(menu);
    return handle;
}

}  // namespace

// The pointer is borrowed from the table and dangles once the menu is destroyed, so keep the
// handle and look it up again after anything that may destroy menus.
Menu* findMenu(HMENU handle) {
    auto& menus = table().menus;
    auto it = menus.find(reinterpret_cast<uintptr_t>(handle));
    return it == menus.end() ? nullptr : it->second.get();
}

Rect menuBarItemRect(HWND window, int index) {
    Menu* menu = findMenu(GetMenu(window));
    if (menu == nullptr || index < 0 || index >= static_cast<int>(menu->items.size())) return {};
    Font& font = Font::defaultFont();
    int x = 0;
    // The loop needs no end test because `index` was checked above. Items sit side by side: text
    // widths of 30 and 40 give items from 0 to 44 and from 44 to 98.
    for (int i = 0;; ++i) {
        const std::string& text = menu->items[static_cast<size_t>(i)].text;
        int width = font.textWidth(text.data(), static_cast<int>(text.size())) + 2 * itemPadding;
        if (i == index) return Rect{x, 0, x + width, menuBarHeight - 1};
        x += width;
    }
}

int menuBarItemAt(HWND window, int surfaceX, int surfaceY) {
    Menu* menu = findMenu(GetMenu(window));
    if (menu == nullptr || surfaceY < 0 || surfaceY >= menuBarHeight) return -1;
    for (int i = 0; i < static_cast<int>(menu->items.size()); ++i)
        if (menuBarItemRect(window, i).contains(surfaceX, surfaceY)) return i;
    return -1;
}

// Gives every item the full item height. The overload that takes the menu allows for separators.
Rect popupItemRect(int clientWidth, int index) {
    int top = popupPadding + index * popupItemHeight;
    return Rect{2, top, clientWidth - 2, top + popupItemHeight};
}

Rect popupItemRect(const Menu* menu, int clientWidth, int index) {
    int top = popupPadding;
    // An index equal to the item count is valid and gives the place just after the last item,
    // which popupMenuHeight relies on. A negative index is not allowed.
    int count = menu != nullptr ? static_cast<int>(menu->items.size()) : 0;
    for (int i = 0; i < index && i < count; ++i)
        top += isSeparator(menu->items[static_cast<size_t>(i)]) ? popupSeparatorHeight
                                                                : popupItemHeight;
    bool separator = index < count && isSeparator(menu->items[static_cast<size_t>(index)]);
    return Rect{2, top, clientWidth - 2,
                top + (separator ? popupSeparatorHeight : popupItemHeight)};
}

int popupItemAt(const Menu* menu, int clientY) {
    if (menu == nullptr) return -1;
    for (int i = 0; i < static_cast<int>(menu->items.size()); ++i) {
        // Only the top and bottom are used, so the width can be 0. Separators are returned like
        // other items, and the padding gives -1.
        Rect item = popupItemRect(menu, 0, i);
        if (clientY >= item.top && clientY < item.bottom) return i;
    }
    return -1;
}

namespace {

// `part` picks which piece of each item's text is measured, such as its label or its shortcut. The
// menu must not be null; one without items gives 0.
int widestOf(const Menu* menu, std::string (*part)(const std::string&)) {
    Font& font = Font::defaultFont();
    int widest = 0;
    for (const MenuItem& item : menu->items) {
        std::string text = part(item.text);
        widest = std::max(widest, font.textWidth(text.data(), static_cast<int>(text.size())));
    }
    return widest;
}

}  // namespace

int popupShortcutLeft(const Menu* menu) {
    return popupTextLeft + widestOf(menu, itemLabel) + popupShortcutGap;
}

int popupMenuWidth(const Menu* menu) {
    int shortcuts = widestOf(menu, itemShortcut);
    // With no shortcuts to show, the gap and the second column are left out.
    if (shortcuts == 0) return popupTextLeft + widestOf(menu, itemLabel) + popupTextRight;
    return popupShortcutLeft(menu) + shortcuts + popupTextRight;
}

int popupMenuHeight(const Menu* menu) {
    int count = static_cast<int>(menu->items.size());
    // The place after the last item already includes the top padding, so only the bottom padding
    // is added.
    return popupItemRect(menu, 0, count).top + popupPadding;
}

// Drops the access key marks and stops at the tab: "Save &As\tF12" gives "Save As". A doubled "&&"
// leaves one "&", and a lone "&" at the very end is kept.
std::string itemLabel(const std::string& text) {
    std::string label;
    for (size_t i = 0; i < text.size() && text[i] != '\t'; ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        label += text[i];
    }
    return label;
}

std::string itemShortcut(const std::string& text) {
    size_t tab = text.find('\t');
    return tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

// Counts places as itemLabel builds them, so the result indexes the label; the two must treat "&"
// alike. In "A && &B" the pair counts as one character and the result is 4, the "B" of "A & B".
// Without an access key it is -1.
int itemAccessKeyPlace(const std::string& text) {
    int place = 0;
    for (size_t i = 0; i + 1 < text.size() && text[i] != '\t'; ++i, ++place) {
        if (text[i] != '&') continue;
        if (text[i + 1] != '&' && text[i + 1] != '\t') return place;
        ++i;
    }
    return -1;
}

char itemAccessKey(const std::string& text) {
    int place = itemAccessKeyPlace(text);
    if (place < 0) return 0;
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a signed char holds for characters above 127.
    return static_cast<char>(
        std::toupper(static_cast<unsigned char>(itemLabel(text)[static_cast<size_t>(place)])));
}

bool isSeparator(const MenuItem& item) {
    return (item.flags & MF_SEPARATOR) != 0;
}

bool isUsable(const MenuItem& item) {
    return (item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)) == 0;
}

// Wraps round at both ends and skips separators, but greyed items do count. The starting item is
// tried last, so a lone item leads back to itself; -1 means there is nothing but separators.
int nextSelectableItem(const Menu* menu, int from, int step) {
    int count = menu != nullptr ? static_cast<int>(menu->items.size()) : 0;
    if (count == 0) return -1;
    // Starts just outside the list, so the first step lands on an end. With 3 items, a step of 1
    // goes from -1 to 0, and a step of -1 goes from 3 to 2.
    if (from < 0) from = step > 0 ? -1 : count;
    int index = from;
    for (int tried = 0; tried < count; ++tried) {
        // Adding `count` makes a negative remainder positive: from 0 with step -1 and 3 items, -1
        // becomes 2.
        index = ((index + step) % count + count) % count;
        if (!isSeparator(menu->items[static_cast<size_t>(index)])) return index;
    }
    return -1;
}

void paintMenuBar(HWND window) {
    Menu* menu = findMenu(GetMenu(window));
    if (menu == nullptr) return;
    Rect content = contentOnScreen(window, false);
    Rect bar{0, 0, content.width(), std::min(menuBarHeight, content.height())};
    fillMenuBar(window, bar, barColour);
    Font& font = Font::defaultFont();
    int textTop = (menuBarHeight - 1 - font.metrics().height) / 2;
    for (int i = 0; i < static_cast<int>(menu->items.size()); ++i) {
        Rect item = menuBarItemRect(window, i);
        Pixel background = barColour;
        if (i == menu->highlighted) {
            background = menu->highlightOpen ? openColour : hotColour;
            // The border colour fills the whole item, then the background covers all but a
            // one-pixel frame, so the order matters.
            fillMenuBar(window, item, menu->highlightOpen ? openBorderColour : hotBorderColour);
            fillMenuBar(window, Rect{item.left + 1, item.top + 1, item.right - 1, item.bottom - 1},
                        background);
        }
        const std::string& text = menu->items[static_cast<size_t>(i)].text;
        drawMenuBarText(window, bar, item.left + itemPadding, textTop, text, barTextColour,
                        background);
    }
}

POINT barPopupPlace(HWND owner, int index, int width, int height) {
    Rect content = contentOnScreen(owner, true);
    Rect item = menuBarItemRect(owner, index);
    Rect screen = screenRect();
    // Keeps the right edge on the screen, then the left, which wins if the popup is wider than the
    // screen. With a screen from 0 to 1024 and a width of 200, an item at 900 gives x = 824.
    int x = std::max(screen.left, std::min(content.left + item.left, screen.right - width));
    int y = content.top + menuBarHeight;
    if (y + height > screen.bottom) y = std::max(screen.top, content.top - height);
    return POINT{x, y};
}

// True anywhere on the bar, with `item` at -1 where there is no item. When it returns false,
// `item` is left untouched.
bool menuBarAtScreenPoint(HWND owner, POINT point, int& item) {
    if (!IsWindow(owner)) return false;
    Rect content = contentOnScreen(owner, false);
    int x = point.x - content.left;
    int y = point.y - content.top;
    if (x < 0 || x >= content.width() || y < 0 || y >= menuBarHeight) return false;
    item = menuBarItemAt(owner, x, y);
    return true;
}

void hoverMenuBar(HWND window, int item) {
    Menu* menu = findMenu(GetMenu(window));
    // An open item keeps its highlight whatever the pointer passes over. An `item` of -1 clears
    // the highlight, as no index matches it in paintMenuBar.
    if (menu == nullptr || menu->highlightOpen || menu->highlighted == item) return;
    menu->highlighted = item;
    DrawMenuBar(window);
}

void showMenuBarItem(HWND window, HMENU bar, int item, bool open) {
    Menu* menu = findMenu(bar);
    if (menu == nullptr) return;
    menu->highlighted = item;
    menu->highlightOpen = open;
    DrawMenuBar(window);
}

void destroyMenuTree(HMENU handle) {
    Menu* menu = findMenu(handle);
    if (menu == nullptr) return;
    // The submenu handles are copied because erasing the menu destroys its items. Erasing before
    // descending also ends the recursion if a menu contains itself, since the second lookup finds
    // nothing.
    std::vector<HMENU> popups;
    for (const MenuItem& item : menu->items)
        if (item.popup != nullptr) popups.push_back(item.popup);
    table().menus.erase(reinterpret_cast<uintptr_t>(handle));
    for (HMENU popup : popups) destroyMenuTree(popup);
}

}  // namespace platform

using namespace platform;

HMENU WINAPI CreateMenu(void) {
    return newMenu(false);
}

HMENU WINAPI CreatePopupMenu(void) {
    return newMenu(true);
}

BOOL WINAPI AppendMenuA(HMENU handle, UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
    Menu* menu = findMenu(handle);
    if (menu == nullptr) return FALSE;
    MenuItem item;
    item.flags = flags;
    if (flags & MF_POPUP) {
        // Checked before anything is added, so a refused item leaves the menu as it was.
        if (findMenu(reinterpret_cast<HMENU>(idOrPopup)) == nullptr) return FALSE;
        item.popup = reinterpret_cast<HMENU>(idOrPopup);
    } else {
        item.id = idOrPopup;
    }
    if (!(flags & MF_SEPARATOR) && text != nullptr) item.text = text;
    menu->items.push_back(std::move(item));
    menuBarChanged(handle);
    return TRUE;
}

namespace {

// The item EnableMenuItem means: by position in this menu, or by command here or in a submenu.
MenuItem* findItem(Menu* menu, UINT item, bool byPosition) {
    if (menu == nullptr) return nullptr;
    if (byPosition) return item < menu->items.size() ? &menu->items[item] : nullptr;
    for (MenuItem& entry : menu->items) {
        // An item that opens a submenu has no command of its own, so it is searched rather than
        // compared. The first match in menu order wins, at whatever depth.
        if (entry.popup == nullptr && !isSeparator(entry) && entry.id == item) return &entry;
        if (entry.popup != nullptr)
            if (MenuItem* inside = findItem(findMenu(entry.popup), item, false)) return inside;
    }
    return nullptr;
}

}  // namespace

BOOL WINAPI EnableMenuItem(HMENU handle, UINT item, UINT enable) {
    MenuItem* entry = findItem(findMenu(handle), item, (enable & MF_BYPOSITION) != 0);
    // Tells a missing item apart from 0, which means the item was enabled before.
    if (entry == nullptr) return -1;
    UINT previous = entry->flags & (MF_GRAYED | MF_DISABLED);
    // Replaces only the two state bits and keeps the rest, such as MF_POPUP. Passing MF_ENABLED,
    // which is 0, clears both.
    entry->flags =
        (entry->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    menuBarChanged(handle);
    return static_cast<BOOL>(previous);
}

BOOL WINAPI DestroyMenu(HMENU handle) {
    if (findMenu(handle) == nullptr) return FALSE;
    // Must come before the tree is destroyed, while the handle still finds its menu.
    menuDestroyed(handle);
    destroyMenuTree(handle);
    return TRUE;
}
