// Opening menus from the bar and choosing their items: the popup menu window, and the
// modal loop that follows the mouse and the keyboard while the menu bar is in use.
#include <windows.h>

#include "controls.h"
#include "font.h"
#include "menu.h"
#include "scale.h"

namespace platform {

namespace {

constexpr char popupClassName[] = "#32768";  // the class name Windows gives its menu windows

constexpr COLORREF popupBackground = RGB(242, 242, 242);
constexpr COLORREF popupBorder = RGB(204, 204, 204);
constexpr COLORREF popupHotItem = RGB(145, 201, 247);
constexpr COLORREF popupHotGreyedItem = RGB(230, 230, 230);
constexpr COLORREF popupText = RGB(0, 0, 0);
constexpr COLORREF popupGreyedText = RGB(109, 109, 109);
constexpr COLORREF popupSeparator = RGB(215, 215, 215);

// The extra bytes of a popup window: the menu it shows and its hot item.
constexpr int menuSlot = 0;
constexpr int hotSlot = sizeof(LONG_PTR);

void paintPopup(HWND popup) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(popup, &paint);
    RECT client;
    GetClientRect(popup, &client);
    HBRUSH background = CreateSolidBrush(popupBackground);
    HBRUSH border = CreateSolidBrush(popupBorder);
    HBRUSH hot = CreateSolidBrush(popupHotItem);
    HBRUSH hotGreyed = CreateSolidBrush(popupHotGreyedItem);
    HBRUSH separator = CreateSolidBrush(popupSeparator);
    FillRect(dc, &client, background);
    FrameRect(dc, &client, border);

    Menu* menu = findMenu(menuOfPopup(popup));
    int hotItem = hotItemOfPopup(popup);
    int textHeight = Font::defaultFont().metrics().height;
    SetBkMode(dc, TRANSPARENT);
    for (int i = 0; menu != nullptr && i < static_cast<int>(menu->items.size()); ++i) {
        const MenuItem& entry = menu->items[static_cast<size_t>(i)];
        Rect item = popupItemRect(menu, client.right, i);
        if (isSeparator(entry)) {
            int y = (item.top + item.bottom) / 2;
            RECT line{popupTextLeft - 2, y, client.right - 2, y + 1};
            FillRect(dc, &line, separator);
            continue;
        }
        if (i == hotItem) {
            RECT area{item.left, item.top, item.right, item.bottom};
            FillRect(dc, &area, isUsable(entry) ? hot : hotGreyed);
        }
        SetTextColor(dc, isUsable(entry) ? popupText : popupGreyedText);
        std::string label = itemLabel(entry.text);
        TextOutA(dc, popupTextLeft, item.top + (popupItemHeight - textHeight) / 2, label.data(),
                 static_cast<int>(label.size()));
    }
    DeleteObject(background);
    DeleteObject(border);
    DeleteObject(hot);
    DeleteObject(hotGreyed);
    DeleteObject(separator);
    EndPaint(popup, &paint);
}

LRESULT CALLBACK popupProcedure(HWND popup, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            paintPopup(popup);
            return 0;
        case WM_ERASEBKGND:
            return 1;  // the paint covers the whole popup
        default:
            return DefWindowProcA(popup, message, wParam, lParam);
    }
}

// Where a point on the screen falls while a menu is tracked.
struct Hit {
    enum class Place { Nowhere, Bar, Popup } place = Place::Nowhere;
    int item = -1;  // the bar or popup item there, -1 between items
};

// One use of the menu bar, from the click or key that starts it to the choice or
// cancellation that ends it.
class Tracker {
  public:
    Tracker(HWND owner, HMENU bar) : owner_(owner), bar_(bar) {}

    void run(int firstItem, bool byMouse) {
        sendToOwner(WM_ENTERMENULOOP, FALSE, 0);
        SetCapture(owner_);
        sendToOwner(WM_INITMENU, reinterpret_cast<WPARAM>(bar_), 0);
        if (byMouse)
            openItem(firstItem, -1, true);
        else
            selectItem(firstItem);
        while (!done_ && usable()) {
            MSG message;
            if (!GetMessageA(&message, nullptr, 0, 0)) {
                // The quit message belongs to the program's own loop.
                PostQuitMessage(static_cast<int>(message.wParam));
                break;
            }
            if (!takeInput(message)) DispatchMessageA(&message);
        }
        finish();
    }

    // A screen reader chose an item of the open popup.
    bool chooseInPopup(HWND popup, int item) {
        Menu* menu = popupMenu();
        if (popup == nullptr || popup != popup_ || menu == nullptr || item < 0 ||
            item >= static_cast<int>(menu->items.size()))
            return false;
        const MenuItem& entry = menu->items[static_cast<size_t>(item)];
        if (entry.popup != nullptr || !isUsable(entry)) return false;
        setHotItem(item);
        chooseHotItem();
        // The menu's loop looks at its state again once a message comes.
        PostMessageA(owner_, WM_NULL, 0, 0);
        return true;
    }

  private:
    Menu* bar() const {
        return IsWindow(owner_) && GetMenu(owner_) == bar_ ? findMenu(bar_) : nullptr;
    }

    // The menu ends when its window, bar or open popup goes, or when another window takes
    // the mouse.
    bool usable() const {
        return bar() != nullptr && GetCapture() == owner_ &&
               (popup_ == nullptr || IsWindow(popup_));
    }

    int barCount() const {
        Menu* menu = bar();
        return menu != nullptr ? static_cast<int>(menu->items.size()) : 0;
    }

    const MenuItem* barEntry(int index) const {
        Menu* menu = bar();
        if (menu == nullptr || index < 0 || index >= static_cast<int>(menu->items.size()))
            return nullptr;
        return &menu->items[static_cast<size_t>(index)];
    }

    Menu* popupMenu() const { return popup_ != nullptr ? findMenu(menuOfPopup(popup_)) : nullptr; }

    void sendToOwner(UINT message, WPARAM wParam, LPARAM lParam) {
        if (IsWindow(owner_)) SendMessageA(owner_, message, wParam, lParam);
    }

    void showBar() {
        Menu* menu = bar();
        if (menu == nullptr) return;
        menu->highlighted = barItem_;
        menu->highlightOpen = open_;
        findWindow(owner_)->frameDirty = true;
    }

    void closePopup() {
        if (popup_ != nullptr) DestroyWindow(popup_);
        popup_ = nullptr;
        open_ = false;
    }

    // Shows a bar item selected, with its popup closed.
    void selectItem(int index) {
        closePopup();
        barItem_ = index;
        showBar();
    }

    // Shows a bar item open, with its popup below it and `hotItem` highlighted in it.
    void openItem(int index, int hotItem, bool byMouse) {
        closePopup();
        barItem_ = index;
        open_ = true;
        openedByMouse_ = byMouse;
        showBar();
        const MenuItem* entry = barEntry(index);
        if (entry == nullptr || entry->popup == nullptr) return;
        HMENU submenu = entry->popup;
        sendToOwner(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(submenu), MAKELPARAM(index, FALSE));
        if (findMenu(submenu) == nullptr || !IsWindow(owner_)) return;
        popup_ = createPopup(submenu, index);
        setHotItem(hotItem);
        ShowWindow(popup_, SW_SHOWNA);
    }

    HWND createPopup(HMENU submenu, int barIndex) {
        Menu* menu = findMenu(submenu);
        int width = popupMenuWidth(menu);
        int height = popupMenuHeight(menu);

        // Just under the bar item, kept on the screen; above the bar when there is no room below.
        Window* owner = findWindow(owner_);
        takeDisplayPlace(owner);
        Rect content = contentRect(owner);
        Rect item = menuBarItemRect(owner, barIndex);
        Rect screen = screenRect();
        int x = std::max(screen.left, std::min(content.left + item.left, screen.right - width));
        int y = content.top + menuBarHeight;
        if (y + height > screen.bottom) y = std::max(screen.top, content.top - height);

        return createPopupWindow(owner_, submenu, x, y);
    }

    void setHotItem(int index) {
        if (popup_ != nullptr) setHotItemOfPopup(popup_, index);
    }

    void choose(UINT_PTR command) {
        chosen_ = true;
        command_ = command;
        done_ = true;
    }

    void chooseHotItem() {
        Menu* menu = popupMenu();
        int hot = popup_ != nullptr ? hotItemOfPopup(popup_) : -1;
        if (menu == nullptr || hot < 0 || hot >= static_cast<int>(menu->items.size())) return;
        const MenuItem& item = menu->items[static_cast<size_t>(hot)];
        if (item.popup == nullptr && isUsable(item)) choose(item.id);
    }

    Hit hitTest(POINT point) const {
        Hit hit;
        if (Window* popup = findWindow(popup_)) {
            if (popup->rect.contains(point.x, point.y)) {
                hit.place = Hit::Place::Popup;
                hit.item = popupItemAt(popupMenu(), point.y - popup->rect.top);
                if (hit.item >= 0 && isSeparator(popupMenu()->items[static_cast<size_t>(hit.item)]))
                    hit.item = -1;
                return hit;
            }
        }
        Window* owner = findWindow(owner_);
        Rect content = contentRect(owner);
        int x = point.x - content.left;
        int y = point.y - content.top;
        if (x >= 0 && x < content.width() && y >= 0 && y < menuBarHeight) {
            hit.place = Hit::Place::Bar;
            hit.item = menuBarItemAt(owner, x, y);
        }
        return hit;
    }

    void mouseMoved(const Hit& hit) {
        if (hit.place == Hit::Place::Popup) {
            setHotItem(hit.item);
            return;
        }
        setHotItem(-1);
        // Moving along the bar follows the pointer: open popups switch, a selection moves.
        if (hit.place != Hit::Place::Bar || hit.item < 0 || hit.item == barItem_) return;
        if (open_)
            openItem(hit.item, -1, true);
        else
            selectItem(hit.item);
    }

    void buttonPressed(const Hit& hit) {
        if (hit.place == Hit::Place::Popup) return;  // an item is chosen when the button comes up
        if (hit.place == Hit::Place::Bar && hit.item >= 0) {
            // Pressing the open item again closes the menu, as on Windows.
            if (open_ && hit.item == barItem_)
                done_ = true;
            else
                openItem(hit.item, -1, true);
            return;
        }
        done_ = true;
    }

    void buttonReleased(const Hit& hit) {
        if (hit.place == Hit::Place::Popup && hit.item >= 0) {
            setHotItem(hit.item);
            chooseHotItem();
            return;
        }
        // A bar item without a popup is a command of its own.
        const MenuItem* entry = barEntry(barItem_);
        if (hit.place == Hit::Place::Bar && hit.item == barItem_ && open_ && entry != nullptr &&
            entry->popup == nullptr)
            choose(entry->id);
    }

    // Down, Up and Enter on a selected bar item open it; a bar item without a popup is chosen.
    void openFromKeyboard(bool fromBottom) {
        const MenuItem* entry = barEntry(barItem_);
        if (entry == nullptr) return;
        if (entry->popup == nullptr) {
            choose(entry->id);
            return;
        }
        openItem(barItem_, nextSelectableItem(findMenu(entry->popup), -1, fromBottom ? -1 : 1),
                 false);
    }

    void moveInPopup(int step) {
        int next = nextSelectableItem(popupMenu(), hotItemOfPopup(popup_), step);
        if (next >= 0) setHotItem(next);
    }

    void moveAlongBar(int step) {
        int count = barCount();
        if (count == 0) return;
        int next = ((barItem_ + step) % count + count) % count;
        if (!open_) {
            selectItem(next);
            return;
        }
        barItem_ = next;
        openFromKeyboard(false);
    }

    void keyPressed(WPARAM key) {
        switch (key) {
            case VK_MENU:
            case VK_F10:
                done_ = true;
                return;
            case VK_ESCAPE:
                // From the keyboard Escape backs out one level; a popup opened by a click closes.
                if (open_ && popup_ != nullptr && !openedByMouse_)
                    selectItem(barItem_);
                else
                    done_ = true;
                return;
            case VK_LEFT:
                moveAlongBar(-1);
                return;
            case VK_RIGHT:
                moveAlongBar(1);
                return;
            case VK_DOWN:
                if (popup_ != nullptr)
                    moveInPopup(1);
                else
                    openFromKeyboard(false);
                return;
            case VK_UP:
                if (popup_ != nullptr)
                    moveInPopup(-1);
                else
                    openFromKeyboard(true);
                return;
            case VK_RETURN:
                if (popup_ != nullptr)
                    chooseHotItem();
                else
                    openFromKeyboard(false);
                return;
            default:
                return;
        }
    }

    // Handles the input the menu takes for itself; everything else is dispatched.
    bool takeInput(const MSG& message) {
        POINT point{static_cast<short>(LOWORD(message.lParam)),
                    static_cast<short>(HIWORD(message.lParam))};
        switch (message.message) {
            case WM_MOUSEMOVE:
                ClientToScreen(message.hwnd, &point);
                mouseMoved(hitTest(point));
                return true;
            case WM_LBUTTONDOWN:
            case WM_LBUTTONDBLCLK:
            case WM_RBUTTONDOWN:
            case WM_MBUTTONDOWN:
                ClientToScreen(message.hwnd, &point);
                buttonPressed(hitTest(point));
                return true;
            case WM_LBUTTONUP:
                ClientToScreen(message.hwnd, &point);
                buttonReleased(hitTest(point));
                return true;
            case WM_RBUTTONUP:
            case WM_MBUTTONUP:
            case WM_NCLBUTTONDOWN:
                return true;
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN:
                keyPressed(message.wParam);
                return true;
            case WM_KEYUP:
            case WM_SYSKEYUP:
            case WM_CHAR:
            case WM_SYSCHAR:
                return true;
            default:
                return false;
        }
    }

    void finish() {
        closePopup();
        if (!IsWindow(owner_)) return;
        if (Menu* menu = findMenu(bar_)) {
            menu->highlighted = -1;
            menu->highlightOpen = false;
            findWindow(owner_)->frameDirty = true;
        }
        if (GetCapture() == owner_) ReleaseCapture();
        sendToOwner(WM_EXITMENULOOP, FALSE, 0);
        // Like Windows, the command arrives through the queue once the menu has gone.
        if (chosen_ && IsWindow(owner_))
            PostMessageA(owner_, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command_), 0), 0);
    }

    HWND owner_;
    HMENU bar_;
    int barItem_ = -1;
    bool open_ = false;
    bool openedByMouse_ = false;
    HWND popup_ = nullptr;
    bool done_ = false;
    bool chosen_ = false;
    UINT_PTR command_ = 0;
};

// One menu at a time: input that could start another goes to the one running.
Tracker* tracking = nullptr;

void track(Window* window, int firstItem, bool byMouse) {
    if (tracking != nullptr || window == nullptr || findMenu(window->menu) == nullptr) return;
    Tracker tracker(window->handle, window->menu);
    tracking = &tracker;
    tracker.run(firstItem, byMouse);
    tracking = nullptr;
}

}  // namespace

HMENU menuOfPopup(HWND popup) {
    return reinterpret_cast<HMENU>(GetWindowLongPtrA(popup, menuSlot));
}

int hotItemOfPopup(HWND popup) {
    return static_cast<int>(GetWindowLongPtrA(popup, hotSlot));
}

void setHotItemOfPopup(HWND popup, int index) {
    if (hotItemOfPopup(popup) == index) return;
    SetWindowLongPtrA(popup, hotSlot, index);
    InvalidateRect(popup, nullptr, FALSE);
}

HWND createPopupWindow(HWND owner, HMENU menu, int x, int y) {
    Menu* shown = findMenu(menu);
    if (shown == nullptr) return nullptr;
    HWND popup = CreateWindowExA(0, popupClassName, "", WS_POPUP, x, y, popupMenuWidth(shown),
                                 popupMenuHeight(shown), owner, nullptr, nullptr, nullptr);
    SetWindowLongPtrA(popup, menuSlot, reinterpret_cast<LONG_PTR>(menu));
    SetWindowLongPtrA(popup, hotSlot, -1);
    return popup;
}

void registerPopupMenuClass() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = popupProcedure;
    windowClass.cbWndExtra = 2 * sizeof(LONG_PTR);
    windowClass.lpszClassName = popupClassName;
    RegisterClassA(&windowClass);
}

bool isPopupMenuWindow(const Window* window) {
    return window->windowClass != nullptr && window->windowClass->name == popupClassName;
}

bool chooseOpenMenuItem(HWND popup, int item) {
    return tracking != nullptr && tracking->chooseInPopup(popup, item);
}

void trackMenuBarClick(Window* window, int surfaceX, int surfaceY) {
    int item = menuBarItemAt(window, surfaceX, surfaceY);
    if (item >= 0) track(window, item, true);
}

void trackMenuBarKeyboard(Window* window) {
    Menu* menu = findMenu(window->menu);
    if (menu != nullptr && !menu->items.empty()) track(window, 0, false);
}

}  // namespace platform
