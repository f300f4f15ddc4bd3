// Menus: HMENU objects, and the menu bar drawn in the non-client area above the client.
#include "menus.h"

#include <cctype>
#include <map>
#include <memory>

#include "drawing.h"
#include "font.h"
#include "gdi.h"
#include "layer_state.h"
#include "messages.h"
#include "painting.h"
#include "screen.h"

namespace platform {

namespace {

// Keeps menus in a table keyed by handle, and lays out, paints and hit-tests the bar and the
// popups from their item lists. Handles are resolved through findMenu at each use, so a destroyed
// menu is simply not found. The item rectangles are the one source of geometry: painting, hit
// tests and popup placement all derive from them. Item text carries the label, the access key
// after '&' and the shortcut after a tab, which separate helpers take apart. Calls that alter a
// window's bar set frameDirty and leave the drawing to the next frame paint.
constexpr Pixel barColour = 0xFFFFFF;
constexpr Pixel barTextColour = 0x000000;
constexpr Pixel hotColour = 0xE5F3FF;
constexpr Pixel hotBorderColour = 0xCCE8FF;
constexpr Pixel openColour = 0xCCE8FF;
constexpr Pixel openBorderColour = 0x99D1FF;
constexpr int itemPadding = 7;  // on each side of an item's text

MenuTable& table() {
    return windowManagerState().menus;
}

// The counter moves on by 4 before each use and is never lowered here, so a destroyed menu's
// handle is not given to a later one. The table owns the Menu; callers get only the handle.
HMENU newMenu(bool popup) {
    MenuTable& menus = table();
    menus.nextHandle += 4;
    auto menu = std::make_unique<Menu>();
    menu->handle = reinterpret_cast<HMENU>(menus.nextHandle);
    menu->popup = popup;
    HMENU handle = menu->handle;
    menus.menus[menus.nextHandle] = std::move(menu);
    return handle;
}

// Finds only a menu attached directly to a top-level window. A popup inside a bar gives null, so
// changing its items does not redraw the bar.
Window* windowWithMenu(HMENU handle) {
    for (Window* window : allWindows())
        if (window->parent == nullptr && window->menu == handle) return window;
    return nullptr;
}

}  // namespace

// The pointer belongs to the table and is good only until the menu is destroyed.
Menu* findMenu(HMENU handle) {
    auto& menus = table().menus;
    auto it = menus.find(reinterpret_cast<uintptr_t>(handle));
    return it == menus.end() ? nullptr : it->second.get();
}

// Items have no stored positions: the widths of those before are added up each time. With texts 30
// and 40 pixels wide and padding of 7 on each side, item 0 spans 0 to 44 and item 1 spans 44 to
// 98. The bottom stops one pixel short of the bar's height. A bad index or missing menu gives an
// empty rectangle.
Rect menuBarItemRect(Window* window, int index) {
    Menu* menu = findMenu(window->menu);
    if (menu == nullptr || index < 0 || index >= static_cast<int>(menu->items.size())) return {};
    Font& font = Font::defaultFont();
    int x = 0;
    // The loop needs no end condition, because index was checked against the item count above and
    // is always reached.
    for (int i = 0;; ++i) {
        const std::string& text = menu->items[static_cast<size_t>(i)].text;
        int width = font.textWidth(text.data(), static_cast<int>(text.size())) + 2 * itemPadding;
        if (i == index) return Rect{x, 0, x + width, menuBarHeight - 1};
        x += width;
    }
}

int menuBarItemAt(Window* window, int surfaceX, int surfaceY) {
    Menu* menu = findMenu(window->menu);
    if (menu == nullptr || surfaceY < 0 || surfaceY >= menuBarHeight) return -1;
    for (int i = 0; i < static_cast<int>(menu->items.size()); ++i)
        if (menuBarItemRect(window, i).contains(surfaceX, surfaceY)) return i;
    return -1;
}

// For popups whose rows are all of one height: row 2 starts two item heights below the padding.
Rect popupItemRect(int clientWidth, int index) {
    int top = popupPadding + index * popupItemHeight;
    return Rect{2, top, clientWidth - 2, top + popupItemHeight};
}

// Adds up the real heights of the rows before index, as separators have their own height. An index
// equal to the item count is allowed and gives the place just below the last row, which
// popupMenuHeight relies on.
Rect popupItemRect(const Menu* menu, int clientWidth, int index) {
    int top = popupPadding;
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
        // Only the vertical extent is compared, so a width of 0 will do. The bottom is exclusive,
        // so a point on the line between two rows belongs to the lower one; the padding above and
        // below gives -1.
        Rect item = popupItemRect(menu, 0, i);
        if (clientY >= item.top && clientY < item.bottom) return i;
    }
    return -1;
}

namespace {

// The part function picks what is measured, label or shortcut, so that both columns are sized by
// the same loop. No items gives 0.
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

// Shortcuts share one column, placed after the widest label, so that they line up whatever the
// length of their own item's label.
int popupShortcutLeft(const Menu* menu) {
    return popupTextLeft + widestOf(menu, itemLabel) + popupShortcutGap;
}

int popupMenuWidth(const Menu* menu) {
    int shortcuts = widestOf(menu, itemShortcut);
    // Without shortcuts the column and the gap before it are both left out.
    if (shortcuts == 0) return popupTextLeft + widestOf(menu, itemLabel) + popupTextRight;
    return popupShortcutLeft(menu) + shortcuts + popupTextRight;
}

int popupMenuHeight(const Menu* menu) {
    int count = static_cast<int>(menu->items.size());
    return popupItemRect(menu, 0, count).top + popupPadding;
}

// Gives the text as shown: stops at the tab and drops each '&' that marks the next character.
// "E&xit\tAlt+F4" becomes "Exit", and "A&&B" becomes "A&B". A lone '&' at the very end is kept.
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

// Returns an index into itemLabel's result, not into the raw text, so the two must skip characters
// alike. For "A&&B&C" the doubled '&' counts as one place, so the answer is 3, the 'C' in "A&BC".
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

// Upper case makes the key comparable whatever its case in the text: "E&xit" gives 'X'. 0 means
// there is none.
char itemAccessKey(const std::string& text) {
    int place = itemAccessKeyPlace(text);
    if (place < 0) return 0;
    return static_cast<char>(
        std::toupper(static_cast<unsigned char>(itemLabel(text)[static_cast<size_t>(place)])));
}

bool isSeparator(const MenuItem& item) {
    return (item.flags & MF_SEPARATOR) != 0;
}

// Greyed and disabled items are not usable, yet nextSelectableItem still stops on them: it passes
// over separators only.
bool isUsable(const MenuItem& item) {
    return (item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)) == 0;
}

int nextSelectableItem(const Menu* menu, int from, int step) {
    int count = menu != nullptr ? static_cast<int>(menu->items.size()) : 0;
    if (count == 0) return -1;
    // A negative from means nothing is selected yet. Starting just outside the list makes the
    // first step land on item 0 going down, or on the last item going up.
    if (from < 0) from = step > 0 ? -1 : count;
    int index = from;
    for (int tried = 0; tried < count; ++tried) {
        // The added count keeps the remainder from being negative: from item 0 of 5 with step -1,
        // (-1 % 5 + 5) % 5 is 4, the last item. At most count steps are tried, so a menu of
        // separators alone ends with -1.
        index = ((index + step) % count + count) % count;
        if (!isSeparator(menu->items[static_cast<size_t>(index)])) return index;
    }
    return -1;
}

void paintMenuBar(Window* window) {
    Menu* menu = findMenu(window->menu);
    if (menu == nullptr) return;
    Rect content = contentRect(window);
    // In a window lower than the bar, the bar is cut to the content's height; the text is clipped
    // to the same rectangle.
    Rect bar{0, 0, content.width(), std::min(menuBarHeight, content.height())};
    fillSurface(window, bar, barColour);
    Font& font = Font::defaultFont();
    int textTop = (menuBarHeight - 1 - font.metrics().height) / 2;
    for (int i = 0; i < static_cast<int>(menu->items.size()); ++i) {
        Rect item = menuBarItemRect(window, i);
        Pixel background = barColour;
        if (i == menu->highlighted) {
            background = menu->highlightOpen ? openColour : hotColour;
            // The border is made by filling the whole item in the border colour and then its
            // inside, one pixel in on each side, in the background colour.
            fillSurface(window, item, menu->highlightOpen ? openBorderColour : hotBorderColour);
            fillSurface(window, Rect{item.left + 1, item.top + 1, item.right - 1, item.bottom - 1},
                        background);
        }
        const std::string& text = menu->items[static_cast<size_t>(i)].text;
        drawSurfaceText(window, bar, item.left + itemPadding, textTop, text, barTextColour,
                        background, false);
    }
}

POINT barPopupPlace(HWND owner, int index, int width, int height) {
    Window* window = findWindow(owner);
    // The window may have been moved by the display, so its place is refreshed before screen
    // coordinates are worked out.
    takeDisplayPlace(window);
    Rect content = contentRect(window);
    Rect item = menuBarItemRect(window, index);
    Rect screen = screenRect();
    // Keeps the popup on the screen: with a right edge at 1920 and a width of 300, an item at 1700
    // opens its popup at 1620. The left edge wins if the popup is wider than the screen.
    int x = std::max(screen.left, std::min(content.left + item.left, screen.right - width));
    int y = content.top + menuBarHeight;
    // If there is no room below, the popup goes above the bar, though never higher than the
    // screen's top.
    if (y + height > screen.bottom) y = std::max(screen.top, content.top - height);
    return POINT{x, y};
}

// True means the point is on the bar, even where no item lies; item is then -1. When false, item
// is left untouched.
bool menuBarAtScreenPoint(HWND owner, POINT point, int& item) {
    Window* window = findWindow(owner);
    if (window == nullptr) return false;
    Rect content = contentRect(window);
    int x = point.x - content.left;
    int y = point.y - content.top;
    if (x < 0 || x >= content.width() || y < 0 || y >= menuBarHeight) return false;
    item = menuBarItemAt(window, x, y);
    return true;
}

void hoverMenuBar(Window* window, int item) {
    Menu* menu = findMenu(window->menu);
    // While a popup is open the highlight belongs to it, so hovering must not move it. An
    // unchanged item returns early to save a repaint.
    if (menu == nullptr || menu->highlightOpen || menu->highlighted == item) return;
    menu->highlighted = item;
    window->frameDirty = true;
}

void destroyMenuTree(HMENU handle) {
    Menu* menu = findMenu(handle);
    if (menu == nullptr) return;
    // The popup handles are copied first because erasing the entry frees the item list. Erasing
    // before the recursion also ends it if a menu contains itself: the second visit no longer
    // finds it.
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
        // A submenu must already exist when it is appended. From then on it is destroyed along
        // with this menu.
        if (findMenu(reinterpret_cast<HMENU>(idOrPopup)) == nullptr) return FALSE;
        item.popup = reinterpret_cast<HMENU>(idOrPopup);
    } else {
        item.id = idOrPopup;
    }
    if (!(flags & MF_SEPARATOR) && text != nullptr) item.text = text;
    menu->items.push_back(std::move(item));
    if (Window* window = windowWithMenu(handle)) window->frameDirty = true;
    return TRUE;
}

BOOL WINAPI SetMenu(HWND handle, HMENU menuHandle) {
    Window* window = findWindow(handle);
    if (window == nullptr || window->parent != nullptr) return FALSE;
    if (menuHandle != nullptr && findMenu(menuHandle) == nullptr) return FALSE;
    Rect oldClient = window->client;
    window->menu = menuHandle;
    updateClientRect(window);
    window->frameDirty = true;
    if (!(oldClient == window->client)) {
        invalidateAll(window);
        // Sent last, when the menu and client area are settled, because the window procedure runs
        // inside this call and may ask for either.
        sendMessage(window, WM_SIZE, SIZE_RESTORED,
                    MAKELPARAM(window->client.width(), window->client.height()));
    }
    return TRUE;
}

HMENU WINAPI GetMenu(HWND handle) {
    Window* window = findWindow(handle);
    return window != nullptr && window->parent == nullptr ? window->menu : nullptr;
}

namespace {

// The item EnableMenuItem means: by position in this menu, or by command here or in a submenu.
MenuItem* findItem(Menu* menu, UINT item, bool byPosition) {
    if (menu == nullptr) return nullptr;
    // A position counts only in this menu; submenus are searched for commands alone.
    if (byPosition) return item < menu->items.size() ? &menu->items[item] : nullptr;
    for (MenuItem& entry : menu->items) {
        // Entries that open a popup have no command of their own, so they are searched inside
        // instead. The search goes depth first, and the first match wins.
        if (entry.popup == nullptr && !isSeparator(entry) && entry.id == item) return &entry;
        if (entry.popup != nullptr)
            if (MenuItem* inside = findItem(findMenu(entry.popup), item, false)) return inside;
    }
    return nullptr;
}

}  // namespace

BOOL WINAPI EnableMenuItem(HMENU handle, UINT item, UINT enable) {
    MenuItem* entry = findItem(findMenu(handle), item, (enable & MF_BYPOSITION) != 0);
    if (entry == nullptr) return -1;
    UINT previous = entry->flags & (MF_GRAYED | MF_DISABLED);
    // Both state bits are replaced together and the other flags kept. MF_ENABLED is 0, so passing
    // it to a greyed item clears the state, and the call returns MF_GRAYED, the state before.
    entry->flags =
        (entry->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    if (Window* window = windowWithMenu(handle)) window->frameDirty = true;
    return static_cast<BOOL>(previous);
}

BOOL WINAPI DrawMenuBar(HWND handle) {
    Window* window = findWindow(handle);
    if (window == nullptr || window->parent != nullptr) return FALSE;
    window->frameDirty = true;
    return TRUE;
}

BOOL WINAPI DestroyMenu(HMENU handle) {
    if (findMenu(handle) == nullptr) return FALSE;
    // Windows let go of the handle before the menu and its submenus are erased.
    for (Window* window : allWindows())
        if (window->menu == handle) window->menu = nullptr;
    destroyMenuTree(handle);
    return TRUE;
}
