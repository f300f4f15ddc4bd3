// The one modal loop of the layer's menus. A menu bar's menus and a menu of its own at a
// point of the screen (TrackPopupMenu, a control's shortcut menu) are two ways into it: the
// same input switch, the same way of choosing, the same access keys, and the same entry
// for a screen reader's click, whichever menu is open.
#include <windows.h>

#include <cctype>

#include "controls.h"
#include "controls_state.h"
#include "input.h"
#include "menu.h"
#include "modal_loop.h"
#include "screen.h"

namespace platform {

namespace {

// Where a point on the screen falls while a menu is tracked.
struct Hit {
    enum class Place { Nowhere, Bar, Popup } place = Place::Nowhere;
    int item = -1;  // the bar or popup item there, -1 between items
};

// The items of a menu that a letter picks: those whose ampersand marks it. The program's
// own menus mark none, so on Windows their items have no access keys.
std::vector<int> itemsOfLetter(const Menu* menu, char letter) {
    std::vector<int> found;
    if (menu == nullptr) return found;
    for (size_t i = 0; i < menu->items.size(); ++i)
        if (!isSeparator(menu->items[i]) && letter != 0 &&
            itemAccessKey(menu->items[i].text) == letter)
            found.push_back(static_cast<int>(i));
    return found;
}

// The next item after `from` in a list of items, going round.
int nextOf(const std::vector<int>& items, int from) {
    for (int item : items)
        if (item > from) return item;
    return items.front();
}

// A typed character that no item of the active menu has for its access key goes to the
// owner as WM_MENUCHAR; its default answer, MNC_IGNORE, discards it with a beep.
LRESULT askOwnerAboutCharacter(HWND owner, unsigned char character, WORD kind, HMENU menu) {
    LRESULT answer = 0;
    if (IsWindow(owner))
        answer = SendMessageA(owner, WM_MENUCHAR, MAKEWPARAM(character, kind),
                              reinterpret_cast<LPARAM>(menu));
    if (HIWORD(answer) == MNC_IGNORE) MessageBeep(MB_OK);
    return answer;
}

}  // namespace

// One use of a menu, from the click or key that opens it to the choice or cancellation that
// ends it. With a bar it follows the bar's items; without, one menu of its own.
class MenuLoop {
  public:
    MenuLoop(HWND owner, HMENU bar, UINT flags) : owner_(owner), bar_(bar), flags_(flags) {}

    // The bar's menus, from a click on an item or from the keyboard on the first; or from
    // Alt and a letter, which picks the bar item of that access key.
    void runBar(int firstItem, bool byMouse, unsigned char letter = 0) {
        sendToOwner(WM_ENTERMENULOOP, FALSE, 0);
        SetCapture(owner_);
        sendToOwner(WM_INITMENU, reinterpret_cast<WPARAM>(bar_), 0);
        if (letter != 0) {
            characterTyped(letter);
            // A letter that picked nothing ends the menu.
            if (barItem_ < 0) done_ = true;
        } else if (byMouse) {
            openItem(firstItem, -1, true);
        } else {
            selectItem(firstItem);
        }
        loop();
        finish();
    }

    // A menu of its own, opening down and right of a screen point.
    UINT_PTR runMenu(HMENU menu, int x, int y) {
        if ((flags_ & TPM_NONOTIFY) == 0) {
            sendToOwner(WM_ENTERMENULOOP, TRUE, 0);
            sendToOwner(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
        }
        return trackOwnPopup(menu, x, y);
    }

    // The window menu, told to its owner as Windows tells it.
    UINT_PTR runWindowMenu(HMENU menu, int x, int y) {
        windowMenu_ = true;
        sendToOwner(WM_ENTERMENULOOP, FALSE, 0);
        sendToOwner(WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
        sendToOwner(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, TRUE));
        return trackOwnPopup(menu, x, y);
    }

    // Whether an item was chosen once the loop has ended, and its command.
    bool chosen() const { return chosen_; }
    UINT_PTR command() const { return command_; }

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
        // The loop looks at its state again once a message comes.
        PostMessageA(owner_, WM_NULL, 0, 0);
        return true;
    }

  private:
    // A popup of its own, flipped where the screen ends, tracked until it closes. Opened
    // from the keyboard it underlines its access keys.
    UINT_PTR trackOwnPopup(HMENU menu, int x, int y) {
        Menu* shown = findMenu(menu);
        if (shown == nullptr || !IsWindow(owner_)) return 0;
        // It flips where the screen ends.
        Rect screen = screenRect();
        int width = popupMenuWidth(shown);
        int height = popupMenuHeight(shown);
        if (x + width > screen.right) x = std::max(screen.left, x - width);
        if (y + height > screen.bottom) y = std::max(screen.top, y - height);
        popup_ = createPopupWindow(owner_, menu, x, y);
        open_ = true;
        showAccessKeysInPopup(popup_, lastPressByKey());
        ShowWindow(popup_, SW_SHOWNA);
        SetCapture(owner_);
        SetCursor(arrowCursor());
        loop();
        finish();
        return chosen_ ? command_ : 0;
    }

    void loop() {
        runModalLoop([this] { return !done_ && usable(); },
                     [this](const MSG& message) { return takeInput(message); }, false);
    }

    Menu* bar() const {
        if (bar_ == nullptr) return nullptr;
        return IsWindow(owner_) && GetMenu(owner_) == bar_ ? findMenu(bar_) : nullptr;
    }

    // The menu ends when its window, bar or open popup goes, or when another window takes
    // the mouse; a menu of its own ends with its popup.
    bool usable() const {
        if (!IsWindow(owner_) || GetCapture() != owner_) return false;
        if (bar_ == nullptr) return IsWindow(popup_) && popupMenu() != nullptr;
        return bar() != nullptr && (popup_ == nullptr || IsWindow(popup_));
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
        if (bar() != nullptr) showMenuBarItem(owner_, bar_, barItem_, open_);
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
        showBar();
        const MenuItem* entry = barEntry(index);
        if (entry == nullptr || entry->popup == nullptr) return;
        HMENU submenu = entry->popup;
        sendToOwner(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(submenu), MAKELPARAM(index, FALSE));
        if (findMenu(submenu) == nullptr || !IsWindow(owner_)) return;
        Menu* menu = findMenu(submenu);
        POINT at = barPopupPlace(owner_, index, popupMenuWidth(menu), popupMenuHeight(menu));
        popup_ = createPopupWindow(owner_, submenu, at.x, at.y);
        showAccessKeysInPopup(popup_, !byMouse);
        setHotItem(hotItem);
        ShowWindow(popup_, SW_SHOWNA);
    }

    void setHotItem(int index) {
        if (popup_ != nullptr) setHotItemOfPopup(popup_, index);
    }

    void choose(UINT_PTR command) {
        chosen_ = true;
        command_ = command;
        done_ = true;
    }

    // The one way an item is chosen: a greyed item, a separator or a submenu stays in the
    // open menu and does nothing.
    void chooseHotItem() {
        Menu* menu = popupMenu();
        int hot = popup_ != nullptr ? hotItemOfPopup(popup_) : -1;
        if (menu == nullptr || hot < 0 || hot >= static_cast<int>(menu->items.size())) return;
        const MenuItem& item = menu->items[static_cast<size_t>(hot)];
        if (item.popup == nullptr && isUsable(item)) choose(item.id);
    }

    Hit hitTest(POINT point) const {
        Hit hit;
        RECT popup{};
        if (popup_ != nullptr && GetWindowRect(popup_, &popup) && PtInRect(&popup, point)) {
            hit.place = Hit::Place::Popup;
            hit.item = popupItemAt(popupMenu(), point.y - popup.top);
            if (hit.item >= 0 && isSeparator(popupMenu()->items[static_cast<size_t>(hit.item)]))
                hit.item = -1;
            return hit;
        }
        if (bar() == nullptr) return hit;
        int item = -1;
        if (menuBarAtScreenPoint(owner_, point, item)) {
            hit.place = Hit::Place::Bar;
            hit.item = item;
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

    // Picks an item of the menu that has the keyboard: highlighted, or chosen (a bar item
    // opens).
    void pick(int item, bool choosing) {
        if (popup_ != nullptr) {
            setHotItem(item);
            if (choosing) chooseHotItem();
            return;
        }
        if (barEntry(item) == nullptr) return;
        if (!choosing) {
            selectItem(item);
            return;
        }
        barItem_ = item;
        openFromKeyboard(false);
    }

    // A typed character picks in the menu that has the keyboard: the open popup, else the
    // bar. The only item of that access key is chosen; of several, the next is highlighted.
    // Otherwise the owner is asked, and by default the character is refused with a beep.
    void characterTyped(unsigned char character) {
        char letter = static_cast<char>(std::toupper(character));
        std::vector<int> items = itemsOfLetter(popup_ != nullptr ? popupMenu() : bar(), letter);
        if (!items.empty()) {
            int current = popup_ != nullptr ? hotItemOfPopup(popup_) : barItem_;
            pick(nextOf(items, current), items.size() == 1);
            return;
        }
        WORD kind =
            static_cast<WORD>((popup_ != nullptr ? MF_POPUP : 0) | (windowMenu_ ? MF_SYSMENU : 0));
        HMENU active = popup_ != nullptr ? menuOfPopup(popup_) : bar_;
        LRESULT answer = askOwnerAboutCharacter(owner_, character, kind, active);
        switch (HIWORD(answer)) {
            case MNC_CLOSE:
                done_ = true;
                return;
            case MNC_EXECUTE:
            case MNC_SELECT:
                pick(LOWORD(answer), HIWORD(answer) == MNC_EXECUTE);
                return;
            default:
                return;
        }
    }

    // The keys that move in the menus; false for any other, which may type a character.
    bool keyPressed(WPARAM key) {
        // Alt leaves the menus when it comes up with no key pressed while it was held, so
        // that Alt and a letter work as the letter.
        altAlone_ = key == VK_MENU;
        switch (key) {
            case VK_MENU:
                return true;
            case VK_F10:
                done_ = true;
                return true;
            case VK_ESCAPE:
                // Escape backs out to the bar, its item kept selected for the keyboard,
                // however the popup was opened; on the bar, or in a menu of its own, it leaves.
                if (bar_ != nullptr && open_ && popup_ != nullptr)
                    selectItem(barItem_);
                else
                    done_ = true;
                return true;
            case VK_LEFT:
                moveAlongBar(-1);
                return true;
            case VK_RIGHT:
                moveAlongBar(1);
                return true;
            case VK_DOWN:
                if (popup_ != nullptr)
                    moveInPopup(1);
                else
                    openFromKeyboard(false);
                return true;
            case VK_UP:
                if (popup_ != nullptr)
                    moveInPopup(-1);
                else
                    openFromKeyboard(true);
                return true;
            case VK_RETURN:
                if (popup_ != nullptr)
                    chooseHotItem();
                else
                    openFromKeyboard(false);
                return true;
            default:
                return false;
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
            case WM_RBUTTONDBLCLK:
            case WM_MBUTTONDOWN:
            case WM_MBUTTONDBLCLK:
                // A press outside dismisses the menu; inside, the release chooses.
                ClientToScreen(message.hwnd, &point);
                buttonPressed(hitTest(point));
                return true;
            case WM_RBUTTONUP:
                // The right button chooses only in a menu opened to be used with it.
                if ((flags_ & TPM_RIGHTBUTTON) == 0) return true;
                [[fallthrough]];
            case WM_LBUTTONUP:
                ClientToScreen(message.hwnd, &point);
                buttonReleased(hitTest(point));
                return true;
            case WM_MBUTTONUP:
            case WM_NCLBUTTONDOWN:
                return true;
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN:
                // Alt and a letter work as the letter alone.
                if (!keyPressed(message.wParam)) TranslateMessage(&message);
                return true;
            case WM_CHAR:
            case WM_SYSCHAR:
                characterTyped(static_cast<unsigned char>(message.wParam));
                return true;
            case WM_KEYUP:
            case WM_SYSKEYUP:
                if (message.wParam == VK_MENU && altAlone_) done_ = true;
                return true;
            default:
                return false;
        }
    }

    void finish() {
        closePopup();
        if (!IsWindow(owner_)) return;
        if (findMenu(bar_) != nullptr) showMenuBarItem(owner_, bar_, -1, false);
        if (GetCapture() == owner_) ReleaseCapture();
        if (bar_ != nullptr || windowMenu_)
            sendToOwner(WM_EXITMENULOOP, FALSE, 0);
        else if ((flags_ & TPM_NONOTIFY) == 0)
            sendToOwner(WM_EXITMENULOOP, TRUE, 0);
    }

    HWND owner_;
    HMENU bar_;
    UINT flags_;
    int barItem_ = -1;
    bool open_ = false;
    bool windowMenu_ = false;
    bool altAlone_ = false;
    HWND popup_ = nullptr;
    bool done_ = false;
    bool chosen_ = false;
    UINT_PTR command_ = 0;
};

namespace {

// One menu at a time, as on Windows: input that could start another goes to the one running.
MenuLoop*& runningLoop() {
    return controlsState().runningMenu;
}

// The bar's menus tracked until they close (see MenuLoop::runBar). Like Windows, the
// command chosen arrives through the queue once the menu has gone.
void trackBar(HWND window, HMENU bar, int firstItem, bool byMouse, unsigned char letter) {
    MenuLoop loop(window, bar, 0);
    runningLoop() = &loop;
    loop.runBar(firstItem, byMouse, letter);
    runningLoop() = nullptr;
    if (loop.chosen() && IsWindow(window))
        PostMessageA(window, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(loop.command()), 0), 0);
}

}  // namespace

bool chooseOpenMenuItem(HWND popup, int item) {
    MenuLoop* running = runningLoop();
    return running != nullptr && running->chooseInPopup(popup, item);
}

void trackMenuBar(HWND window, int firstItem, bool byMouse) {
    HMENU bar = GetMenu(window);
    const Menu* menu = findMenu(bar);
    if (runningLoop() != nullptr || menu == nullptr || menu->items.empty()) return;
    trackBar(window, bar, firstItem, byMouse, 0);
}

void trackMenuKey(HWND window, unsigned char key) {
    if (runningLoop() != nullptr || !IsWindow(window)) return;
    if (key == ' ') {
        trackWindowMenu(window);
        return;
    }
    HMENU bar = GetMenu(window);
    if (findMenu(bar) == nullptr) {
        askOwnerAboutCharacter(window, key, MF_SYSMENU, nullptr);
        return;
    }
    trackBar(window, bar, 0, false, key);
}

void trackWindowMenu(HWND window) {
    if (runningLoop() != nullptr || !IsWindow(window) ||
        (GetWindowLongPtrA(window, GWL_STYLE) & WS_SYSMENU) == 0)
        return;
    // It opens at the top left of the window, under the caption.
    POINT at{0, 0};
    ClientToScreen(window, &at);
    if (GetMenu(window) != nullptr) at.y -= GetSystemMetrics(SM_CYMENU);
    HMENU menu = buildWindowMenu(window);
    MenuLoop loop(window, nullptr, 0);
    runningLoop() = &loop;
    UINT_PTR command = loop.runWindowMenu(menu, at.x, at.y);
    runningLoop() = nullptr;
    DestroyMenu(menu);
    // Each item is a system command, which comes once the menu has gone.
    if (command != 0 && IsWindow(window)) PostMessageA(window, WM_SYSCOMMAND, command, 0);
}

}  // namespace platform

using namespace platform;

BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND window, const RECT*) {
    // One menu at a time; the owner must be a window of ours.
    if (runningLoop() != nullptr || findMenu(menu) == nullptr || !IsWindow(window)) return FALSE;
    MenuLoop loop(window, nullptr, flags);
    runningLoop() = &loop;
    UINT_PTR command = loop.runMenu(menu, x, y);
    runningLoop() = nullptr;
    if (command == 0 || (flags & TPM_RETURNCMD)) return static_cast<BOOL>(command);
    // Without TPM_RETURNCMD the choice arrives as a command once the menu has gone.
    if (IsWindow(window))
        PostMessageA(window, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), 0), 0);
    return TRUE;
}
