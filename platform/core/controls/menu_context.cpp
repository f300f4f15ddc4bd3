// TrackPopupMenu: a menu of its own at a point of the screen, such as a control's
// shortcut menu, tracked until an item is chosen or the menu is dismissed.
#include <windows.h>

#include "menu.h"

namespace platform {

namespace {

class PopupTracker {
  public:
    PopupTracker(HWND owner, HMENU menu, UINT flags) : owner_(owner), menu_(menu), flags_(flags) {}

    UINT_PTR run(int x, int y) {
        bool notify = (flags_ & TPM_NONOTIFY) == 0;
        if (notify) {
            SendMessageA(owner_, WM_ENTERMENULOOP, TRUE, 0);
            if (IsWindow(owner_))
                SendMessageA(owner_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu_), 0);
        }
        Menu* menu = findMenu(menu_);
        if (menu == nullptr || !IsWindow(owner_)) return 0;
        // The menu opens down and right of the point, or flips where the screen ends.
        Rect screen = screenRect();
        int width = popupMenuWidth(menu);
        int height = popupMenuHeight(menu);
        if (x + width > screen.right) x = std::max(screen.left, x - width);
        if (y + height > screen.bottom) y = std::max(screen.top, y - height);
        popup_ = createPopupWindow(owner_, menu_, x, y);
        ShowWindow(popup_, SW_SHOWNA);
        SetCapture(owner_);
        SetCursor(arrowCursor());
        while (!done_ && usable()) {
            MSG message;
            if (!GetMessageA(&message, nullptr, 0, 0)) {
                // The quit message belongs to the program's own loop.
                PostQuitMessage(static_cast<int>(message.wParam));
                break;
            }
            if (!takeInput(message)) DispatchMessageA(&message);
        }
        if (IsWindow(popup_)) DestroyWindow(popup_);
        if (GetCapture() == owner_) ReleaseCapture();
        if (notify && IsWindow(owner_)) SendMessageA(owner_, WM_EXITMENULOOP, TRUE, 0);
        if (command_ == 0 || (flags_ & TPM_RETURNCMD)) return command_;
        // Without TPM_RETURNCMD the choice arrives as a command once the menu has gone.
        if (IsWindow(owner_))
            PostMessageA(owner_, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command_), 0), 0);
        return TRUE;
    }

  private:
    Menu* menu() const { return findMenu(menu_); }

    bool usable() const {
        return menu() != nullptr && IsWindow(popup_) && IsWindow(owner_) && GetCapture() == owner_;
    }

    // The item under a screen point, -1 when the point is in the popup between items,
    // -2 outside it.
    int itemAt(POINT point) const {
        Window* popup = findWindow(popup_);
        if (popup == nullptr || !popup->rect.contains(point.x, point.y)) return -2;
        int item = popupItemAt(menu(), point.y - popup->rect.top);
        if (item >= 0 && isSeparator(menu()->items[static_cast<size_t>(item)])) return -1;
        return item;
    }

    void choose(int index) {
        Menu* shown = menu();
        if (shown == nullptr || index < 0 || index >= static_cast<int>(shown->items.size())) return;
        const MenuItem& item = shown->items[static_cast<size_t>(index)];
        // A greyed item stays in the open menu and does nothing.
        if (!isUsable(item) || item.popup != nullptr) return;
        command_ = item.id;
        done_ = true;
    }

    void keyPressed(WPARAM key) {
        switch (key) {
            case VK_ESCAPE:
            case VK_MENU:
            case VK_F10:
                done_ = true;
                return;
            case VK_DOWN:
            case VK_UP: {
                int next =
                    nextSelectableItem(menu(), hotItemOfPopup(popup_), key == VK_DOWN ? 1 : -1);
                if (next >= 0) setHotItemOfPopup(popup_, next);
                return;
            }
            case VK_RETURN:
                choose(hotItemOfPopup(popup_));
                return;
            default:
                break;
        }
        // A letter chooses the item whose access key it is.
        if (key < 'A' || key > 'Z' || menu() == nullptr) return;
        const auto& items = menu()->items;
        for (size_t i = 0; i < items.size(); ++i)
            if (!isSeparator(items[i]) && itemAccessKey(items[i].text) == static_cast<char>(key)) {
                setHotItemOfPopup(popup_, static_cast<int>(i));
                choose(static_cast<int>(i));
                return;
            }
    }

    // Handles the input the menu takes for itself; everything else is dispatched.
    bool takeInput(const MSG& message) {
        POINT point{static_cast<short>(LOWORD(message.lParam)),
                    static_cast<short>(HIWORD(message.lParam))};
        bool rightChooses = (flags_ & TPM_RIGHTBUTTON) != 0;
        switch (message.message) {
            case WM_MOUSEMOVE:
                ClientToScreen(message.hwnd, &point);
                setHotItemOfPopup(popup_, std::max(-1, itemAt(point)));
                return true;
            case WM_LBUTTONDOWN:
            case WM_LBUTTONDBLCLK:
            case WM_RBUTTONDOWN:
            case WM_RBUTTONDBLCLK:
            case WM_MBUTTONDOWN:
            case WM_MBUTTONDBLCLK:
                // A press outside dismisses the menu; inside, the release chooses.
                ClientToScreen(message.hwnd, &point);
                if (itemAt(point) == -2) done_ = true;
                return true;
            case WM_LBUTTONUP:
            case WM_RBUTTONUP:
                if (message.message == WM_RBUTTONUP && !rightChooses) return true;
                ClientToScreen(message.hwnd, &point);
                choose(itemAt(point));
                return true;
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

    HWND owner_;
    HMENU menu_;
    UINT flags_;
    HWND popup_ = nullptr;
    bool done_ = false;
    UINT_PTR command_ = 0;
};

bool tracking = false;

}  // namespace

}  // namespace platform

using namespace platform;

BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND window, const RECT*) {
    // One menu at a time, as on Windows; the owner must be a window of ours.
    if (tracking || findMenu(menu) == nullptr || findWindow(window) == nullptr) return FALSE;
    tracking = true;
    PopupTracker tracker(window, menu, flags);
    UINT_PTR result = tracker.run(x, y);
    tracking = false;
    return static_cast<BOOL>(result);
}
