// The popup menu window: one menu's items one under the other, with its hot item.
#include <windows.h>

#include "controls.h"
#include "menu.h"

namespace platform {

namespace {

// Registers the popup window class, creates its windows and paints them. A popup's state lives in
// three pointer-sized slots of its window's extra bytes, so the class must be registered with room
// for them before a popup is created. The setters store a value and invalidate the window, and the
// next WM_PAINT reads the slots and draws from them. Only the menu's handle is stored, and each
// paint looks it up again, so a popup whose menu has been destroyed shows just its background and
// border.
constexpr char popupClassName[] = "#32768";  // the class name Windows gives its menu windows

constexpr COLORREF popupBackground = RGB(242, 242, 242);
constexpr COLORREF popupBorder = RGB(204, 204, 204);
constexpr COLORREF popupHotItem = RGB(145, 201, 247);
constexpr COLORREF popupHotGreyedItem = RGB(230, 230, 230);
constexpr COLORREF popupText = RGB(0, 0, 0);
constexpr COLORREF popupGreyedText = RGB(109, 109, 109);
constexpr COLORREF popupSeparator = RGB(215, 215, 215);

// The extra bytes of a popup window: the menu it shows, its hot item, and whether it
// underlines its items' access keys.
constexpr int menuSlot = 0;
// Offsets count bytes, so with 8-byte pointers the slots start at 0, 8 and 16. A further slot also
// needs more cbWndExtra in registerPopupMenuClass.
constexpr int hotSlot = sizeof(LONG_PTR);
constexpr int accessKeysSlot = 2 * sizeof(LONG_PTR);

// A line under the access key of an item's label, drawn at `left`, `top` in the context's font.
void underlineAccessKey(HDC dc, const MenuItem& entry, int left, int top, HBRUSH brush) {
    int place = itemAccessKeyPlace(entry.text);
    if (place < 0) return;
    std::string label = itemLabel(entry.text);
    SIZE before{}, key{};
    TEXTMETRICA metrics{};
    // The place counts characters of the label, not of the raw text. For "Save &As" it is 5, so
    // `before` measures "Save " and `key` measures "A".
    GetTextExtentPoint32A(dc, label.data(), place, &before);
    GetTextExtentPoint32A(dc, label.data() + place, 1, &key);
    GetTextMetricsA(dc, &metrics);
    int x = left + before.cx;
    int y = top + metrics.tmAscent + 1;
    RECT line{x, y, x + key.cx, y + 1};
    FillRect(dc, &line, brush);
}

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
    HBRUSH text = CreateSolidBrush(popupText);
    HBRUSH greyedText = CreateSolidBrush(popupGreyedText);
    bool accessKeys = GetWindowLongPtrA(popup, accessKeysSlot) != 0;
    FillRect(dc, &client, background);
    FrameRect(dc, &client, border);

    // A null menu is allowed here: the loop below then draws no items.
    Menu* menu = findMenu(menuOfPopup(popup));
    int hotItem = hotItemOfPopup(popup);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    int textHeight = metrics.tmHeight;
    // Without transparent mode the text would paint its own background box over the hot item's
    // fill.
    SetBkMode(dc, TRANSPARENT);
    for (int i = 0; menu != nullptr && i < static_cast<int>(menu->items.size()); ++i) {
        const MenuItem& entry = menu->items[static_cast<size_t>(i)];
        Rect item = popupItemRect(menu, client.right, i);
        if (isSeparator(entry)) {
            // A one-pixel line halfway down the item: edges at 30 and 37 give y = 33. The
            // `continue` keeps separators from getting a highlight or text.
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
        int textTop = item.top + (popupItemHeight - textHeight) / 2;
        TextOutA(dc, popupTextLeft, textTop, label.data(), static_cast<int>(label.size()));
        std::string shortcut = itemShortcut(entry.text);
        if (!shortcut.empty())
            TextOutA(dc, popupShortcutLeft(menu), textTop, shortcut.data(),
                     static_cast<int>(shortcut.size()));
        if (accessKeys)
            underlineAccessKey(dc, entry, popupTextLeft, textTop,
                               isUsable(entry) ? text : greyedText);
    }
    // The brushes are created anew for each paint, so leaving one undeleted would leak a GDI
    // object every time. None is selected into the context, so they can go before EndPaint.
    DeleteObject(background);
    DeleteObject(border);
    DeleteObject(hot);
    DeleteObject(hotGreyed);
    DeleteObject(separator);
    DeleteObject(text);
    DeleteObject(greyedText);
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

}  // namespace

HMENU menuOfPopup(HWND popup) {
    return reinterpret_cast<HMENU>(GetWindowLongPtrA(popup, menuSlot));
}

int hotItemOfPopup(HWND popup) {
    return static_cast<int>(GetWindowLongPtrA(popup, hotSlot));
}

void setHotItemOfPopup(HWND popup, int index) {
    // An unchanged index costs no repaint, so callers may repeat it freely.
    if (hotItemOfPopup(popup) == index) return;
    SetWindowLongPtrA(popup, hotSlot, index);
    InvalidateRect(popup, nullptr, FALSE);
}

void showAccessKeysInPopup(HWND popup, bool show) {
    SetWindowLongPtrA(popup, accessKeysSlot, show ? 1 : 0);
    InvalidateRect(popup, nullptr, FALSE);
}

HWND createPopupWindow(HWND owner, HMENU menu, int x, int y) {
    Menu* shown = findMenu(menu);
    if (shown == nullptr) return nullptr;
    HWND popup = CreateWindowExA(0, popupClassName, "", WS_POPUP, x, y, popupMenuWidth(shown),
                                 popupMenuHeight(shown), owner, nullptr, nullptr, nullptr);
    // Messages sent during creation arrive before this, when the slots are still zero, and so find
    // no menu.
    SetWindowLongPtrA(popup, menuSlot, reinterpret_cast<LONG_PTR>(menu));
    // Zero would mean the first item, so "no hot item" has to be stored explicitly. The access key
    // slot can stay at zero, which is off.
    SetWindowLongPtrA(popup, hotSlot, -1);
    return popup;
}

void registerPopupMenuClass() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = popupProcedure;
    windowClass.cbWndExtra = 3 * sizeof(LONG_PTR);
    windowClass.lpszClassName = popupClassName;
    RegisterClassA(&windowClass);
}

bool isPopupMenuWindow(HWND window) {
    // One character more than the class name needs, because GetClassNameA cuts a long name to fit.
    // With 8 bytes "#327680" is read whole and differs; with 7 it would be cut to "#32768" and
    // match.
    char name[sizeof popupClassName + 1] = {};
    return GetClassNameA(window, name, sizeof name) > 0 && std::string(name) == popupClassName;
}

}  // namespace platform
