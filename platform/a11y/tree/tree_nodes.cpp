// The accessible objects: which windows, menus and drawn lines there are, what each one is
// called, its states and place, and what a screen reader may do with it.
#include <strings.h>

#include <algorithm>
#include <cerrno>

#include "controls.h"
#include "focus.h"
#include "menu.h"
#include "scale.h"
#include "tree.h"
#include "tree_nodes.h"
#include "window.h"

namespace platform {
namespace a11y {

namespace {

// hasClass compares these without regard to case. A window with no parent and the first class
// becomes a modal Alert; a child of the second class becomes a Label.
constexpr char boxClassName[] = "#32770";
constexpr char boxTextClassName[] = "MessageBoxText";

using Kind = Key::Kind;

// A key holds a handle, not a pointer, so it can outlast its window. Each use looks the handle up
// again, and a window already being destroyed counts as gone.
Window* windowOf(const Key& key) {
    Window* window = findWindow(reinterpret_cast<HWND>(key.handle));
    return window != nullptr && !window->destroying ? window : nullptr;
}

bool hasClass(const Window* window, const char* name) {
    return strcasecmp(window->windowClass->name.c_str(), name) == 0;
}

// Whether editView succeeds is the test, not the class name; the view it fills is dropped.
bool isEntry(const Window* window) {
    EditView view;
    return editView(window->handle, view);
}

bool isButton(const Window* window) {
    return window->parent != nullptr && hasClass(window, "BUTTON");
}

Key windowKey(const Window* window) {
    return Key{Kind::Window, reinterpret_cast<uintptr_t>(window->handle), 0, 0};
}

// Asks focusKey rather than the window system, so an open menu's item can hold the focus while the
// window with keyboard focus does not report it.
bool isFocus(const Key& key) {
    Key focus;
    return focusKey(focus) && focus == key;
}

// A child gives null before its menu is looked up: in Win32 a child window's menu value serves as
// its control id.
Menu* barOf(const Window* window) {
    return window->parent == nullptr ? findMenu(window->menu) : nullptr;
}

// The index is checked on every call because the menu may have changed since the key was made. The
// result points into the bar's item vector, so use it before the items change.
const MenuItem* barItem(const Key& key) {
    Window* window = windowOf(key);
    Menu* bar = window != nullptr ? barOf(window) : nullptr;
    if (bar == nullptr || key.first < 0 || key.first >= static_cast<int>(bar->items.size()))
        return nullptr;
    return &bar->items[static_cast<size_t>(key.first)];
}

// Takes a null menu as well as a bad index, so callers can pass findMenu's result straight in.
const MenuItem* itemOf(Menu* menu, int index) {
    if (menu == nullptr || index < 0 || index >= static_cast<int>(menu->items.size()))
        return nullptr;
    return &menu->items[static_cast<size_t>(index)];
}

// The item of a bar menu, or of an open popup.
const MenuItem* menuItem(const Key& key) {
    // The two kinds of key are laid out differently. {MenuItem, w, 1, 3} is the fourth item in the
    // second menu of window w's bar, found even while that menu is closed. {PopupItem, p, 3, 0} is
    // the fourth item of the popup window p itself.
    if (key.kind == Kind::MenuItem) {
        const MenuItem* bar = barItem(key);
        return bar != nullptr ? itemOf(findMenu(bar->popup), key.second) : nullptr;
    }
    Window* popup = windowOf(key);
    return popup != nullptr ? itemOf(findMenu(menuOfPopup(popup->handle)), key.first) : nullptr;
}

// The popup window open on a menu, if any.
Window* openPopupOf(HMENU menu) {
    // A bar item that is a plain command has a null popup. Turning it away here keeps it from
    // matching a popup window whose own menu comes back null.
    if (menu == nullptr) return nullptr;
    for (Window* window : allWindows())
        if (isPopupMenuWindow(window->handle) && !window->destroying && isShowing(window) &&
            menuOfPopup(window->handle) == menu)
            return window;
    return nullptr;
}

bool itemEnabled(const MenuItem& item) {
    return (item.flags & (MF_GRAYED | MF_DISABLED)) == 0;
}

const DrawnRun* firstRun(const DrawnLine& line) {
    return line.runs.empty() ? nullptr : line.runs.front();
}

// A line is known by its top coordinate, not its position in the list, so lines added above or
// below leave its key good, while a line drawn at another height is a different object. Lines
// without runs are skipped, so callers get at least one run; on false, found is left as it was.
bool findLine(const Key& key, DrawnLine& found) {
    Window* window = windowOf(key);
    if (window == nullptr) return false;
    for (DrawnLine& line : drawnLines(drawnTextOf(window->handle)))
        if (line.top == key.first && firstRun(line) != nullptr) {
            found = std::move(line);
            return true;
        }
    return false;
}

// The characters of a drawn line as its text reads, each with its cell in client
// coordinates: the space that joins two runs spans the gap between them.
std::vector<Rect> lineCells(const DrawnLine& line) {
    std::vector<Rect> cells;
    for (size_t r = 0; r < line.runs.size(); ++r) {
        const DrawnRun& run = *line.runs[r];
        // A cell for a joining space is added only where the runs do not touch. Runs "ab" with
        // edges 10, 18, 26 and "c" with edges 30, 38 give cells 10-18, 18-26, 26-30 and 30-38, so
        // offset 2 is the space and offset 3 the "c". The line's text must add its spaces by the
        // same rule or offsets will drift.
        if (r > 0 && line.runs[r - 1]->edges.back() != run.edges.front())
            cells.push_back(
                Rect{line.runs[r - 1]->edges.back(), run.top, run.edges.front(), run.bottom});
        // Each run needs one more edge than it has characters, since the last character's right
        // side is read from edges[i + 1].
        for (size_t i = 0; i < run.text.size(); ++i)
            cells.push_back(Rect{run.edges[i], run.top, run.edges[i + 1], run.bottom});
    }
    return cells;
}

// Maps the client area's corner to the screen and adds its size: a 300 by 200 client area at (40,
// 60) becomes 40, 60, 340, 260. Rects in client coordinates are then placed by offsetting them by
// its left and top.
Rect clientOnScreen(const Window* window) {
    POINT origin{0, 0};
    ClientToScreen(window->handle, &origin);
    return Rect{origin.x, origin.y, origin.x + window->client.width(),
                origin.y + window->client.height()};
}

// A popup takes its name from the item on its owner's bar that opens the same menu. With no owner,
// no bar or no such item, the name is empty.
std::string popupName(const Window* popup) {
    HMENU menu = menuOfPopup(popup->handle);
    Window* owner = popup->owner;
    Menu* bar = owner != nullptr ? barOf(owner) : nullptr;
    if (bar != nullptr)
        for (const MenuItem& item : bar->items)
            if (item.popup == menu) return itemLabel(item.text);
    return std::string();
}

// The order of the tests matters: having no parent decides first, so a top-level window is never
// taken for an entry, button or label, and whatever matches nothing ends as a Frame or a Panel.
Role windowRole(const Window* window) {
    if (window->parent == nullptr) {
        if (isPopupMenuWindow(window->handle)) return Role::PopupMenu;
        if (hasClass(window, boxClassName)) return Role::Alert;
        return Role::Frame;
    }
    if (isEntry(window)) return Role::Entry;
    if (isButton(window)) return Role::PushButton;
    if (hasClass(window, boxTextClassName)) return Role::Label;
    return Role::Panel;
}

uint32_t windowStates(const Window* window) {
    uint32_t states = 0;
    if (window->visible()) states |= Visible;
    if (isShowing(window)) states |= Showing;
    if (acceptsInput(window)) states |= Enabled;
    // While a menu is in use focusKey names the menu's object, so the window with the keyboard
    // focus loses this state until the menu is done.
    if (isFocus(windowKey(window))) states |= Focused;
    if (window->parent == nullptr) {
        if (activeWindow() == window) states |= Active;
        if (window->style & WS_THICKFRAME) states |= Resizable;
        if (window->iconic) states |= Iconified;
        if (hasClass(window, boxClassName)) states |= Modal;
    }
    switch (windowRole(window)) {
        case Role::Entry:
            states |= Focusable | Editable | SingleLine | SelectableText;
            break;
        case Role::PushButton:
            states |= Focusable;
            // The low four bits of a button's style hold its type and the rest are flags, so they
            // are masked off first: 0x50010001 & 0x0F is 1, which is BS_DEFPUSHBUTTON.
            if ((window->style & 0x0F) == BS_DEFPUSHBUTTON) states |= Default;
            break;
        case Role::Label:
            if (window->text.find('\n') != std::string::npos) states |= MultiLine;
            break;
        default:
            break;
    }
    return states;
}

Description describeWindow(const Window* window) {
    Description d;
    d.role = windowRole(window);
    d.states = windowStates(window);
    if (d.role == Role::PopupMenu) {
        d.name = popupName(window);
    } else if (d.role == Role::Entry) {
        EditView view;
        // The result needs no test: the Entry role was given because editView had just succeeded
        // on this window.
        editView(window->handle, view);
        d.hasText = true;
        d.text = view.text;
        d.caret = static_cast<int>(view.caret);
        d.anchor = static_cast<int>(view.anchor);
    } else {
        d.name = window->text;
        // A label's text is given twice, as its name and as readable text, while an entry gives
        // its content only as text and has no name.
        if (d.role == Role::Label) {
            d.hasText = true;
            d.text = window->text;
            d.caret = 0;
        }
    }
    return d;
}

// The states a menu's objects share: shown with their window, enabled with it and the item.
uint32_t menuStates(const Window* window, const MenuItem& item, bool showing) {
    // Selectable is set even for a hidden or disabled item. Enabled needs both the window to
    // accept input and the item to be neither grayed nor disabled.
    uint32_t states = Selectable;
    if (showing) states |= Visible | Showing;
    if (acceptsInput(window) && itemEnabled(item)) states |= Enabled;
    return states;
}

void postClick(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    PostMessageA(window, message, wParam, lParam);
}

}  // namespace

Rect toDisplay(const Rect& logical, int originX, int originY) {
    DeviceScale scale = deviceScale();
    Rect inSurface = toDevice(logical.offset(-originX, -originY), scale);
    return inSurface.offset(clampedInt(scale.edge(originX)), clampedInt(scale.edge(originY)));
}

void fromDisplay(int& x, int& y, int originX, int originY) {
    DeviceScale scale = deviceScale();
    x = clampedInt(scale.pixelAt(x - scale.edge(originX)) + originX);
    y = clampedInt(scale.pixelAt(y - scale.edge(originY)) + originY);
}

// The answer holds only for the moment of the call. An item under the bar exists while its menu is
// closed, but a PopupItem goes with its popup window.
bool exists(const Key& key) {
    switch (key.kind) {
        case Kind::Application:
            return true;
        case Kind::Window:
            return windowOf(key) != nullptr;
        case Kind::MenuBar:
            return windowOf(key) != nullptr && barOf(windowOf(key)) != nullptr;
        case Kind::BarItem:
            return barItem(key) != nullptr;
        case Kind::MenuItem:
        case Kind::PopupItem:
            return menuItem(key) != nullptr;
        case Kind::DrawnLine: {
            DrawnLine line;
            return findLine(key, line);
        }
    }
    return false;
}

std::vector<Key> childrenOf(const Key& key) {
    std::vector<Key> children;
    switch (key.kind) {
        case Kind::Application:
            // Open popup menus have no parent either, so they are listed here beside the frames
            // and message boxes.
            for (Window* window : allWindows())
                if (window->parent == nullptr && window->visible() && !window->destroying)
                    children.push_back(windowKey(window));
            return children;
        case Kind::Window: {
            Window* window = windowOf(key);
            if (window == nullptr) return children;
            if (isPopupMenuWindow(window->handle)) {
                Menu* menu = findMenu(menuOfPopup(window->handle));
                for (int i = 0; menu != nullptr && i < static_cast<int>(menu->items.size()); ++i)
                    children.push_back(Key{Kind::PopupItem, key.handle, i, 0});
                return children;
            }
            // Added before the sorting, so the bar stays the first child whatever the positions of
            // the rest.
            if (barOf(window) != nullptr) children.push_back(Key{Kind::MenuBar, key.handle, 0, 0});
            // The rest in reading order: top to bottom, then left to right.
            std::vector<std::pair<Rect, Key>> placed;
            for (Window* child : window->children)
                if (child->visible() && !child->destroying)
                    placed.emplace_back(child->rect, windowKey(child));
            // Child windows and drawn lines are sorted together, so their rects must be in the
            // same coordinates, those of this window's client area.
            if (!window->windowClass->system)
                for (const DrawnLine& line : drawnLines(drawnTextOf(window->handle)))
                    placed.emplace_back(line.rect(), Key{Kind::DrawnLine, key.handle, line.top, 0});
            // Only equal tops count as one row: corners (80, 10), (5, 10) and (0, 30) as left and
            // top come out second, first, third. Where both match, the stable sort keeps insertion
            // order, so a child window comes before a drawn line.
            std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
                return a.first.top != b.first.top ? a.first.top < b.first.top
                                                  : a.first.left < b.first.left;
            });
            for (auto& entry : placed) children.push_back(entry.second);
            return children;
        }
        case Kind::MenuBar: {
            Menu* bar = windowOf(key) != nullptr ? barOf(windowOf(key)) : nullptr;
            for (int i = 0; bar != nullptr && i < static_cast<int>(bar->items.size()); ++i)
                children.push_back(Key{Kind::BarItem, key.handle, i, 0});
            return children;
        }
        case Kind::BarItem: {
            const MenuItem* item = barItem(key);
            Menu* menu = item != nullptr ? findMenu(item->popup) : nullptr;
            // The keys go through the window and the bar index, not a popup window, so a closed
            // menu's items are listed and their keys stay the same when it opens.
            for (int i = 0; menu != nullptr && i < static_cast<int>(menu->items.size()); ++i)
                children.push_back(Key{Kind::MenuItem, key.handle, key.first, i});
            return children;
        }
        default:
            return children;
    }
}

// When a key no longer leads to an object the description comes back without name or states; for a
// menu bar or drawn line the role is still filled in.
Description describe(const Key& key) {
    Description d;
    switch (key.kind) {
        case Kind::Application:
            d.role = Role::Application;
            // A glibc variable holding the name the program was started by, without its directory.
            d.name = program_invocation_short_name;
            return d;
        case Kind::Window:
            if (Window* window = windowOf(key)) return describeWindow(window);
            return d;
        case Kind::MenuBar: {
            Window* window = windowOf(key);
            d.role = Role::MenuBar;
            if (window == nullptr) return d;
            if (window->visible()) d.states |= Visible;
            if (isShowing(window)) d.states |= Showing;
            if (acceptsInput(window)) d.states |= Enabled;
            return d;
        }
        case Kind::BarItem: {
            const MenuItem* item = barItem(key);
            Window* window = windowOf(key);
            // Past this test the window and its bar are known to exist, because barItem found the
            // item through them; the code below uses both without asking again.
            if (item == nullptr) return d;
            d.role = item->popup != nullptr ? Role::Menu : Role::MenuItem;
            d.name = itemLabel(item->text);
            d.states = menuStates(window, *item, isShowing(window));
            Menu* bar = barOf(window);
            if (bar->highlighted == key.first) d.states |= Selected;
            if (isFocus(key)) d.states |= Focused;
            return d;
        }
        case Kind::MenuItem:
        case Kind::PopupItem: {
            const MenuItem* item = menuItem(key);
            if (item == nullptr) return d;
            Window* popup = key.kind == Kind::PopupItem ? windowOf(key) : nullptr;
            // Null while the bar's menu is closed. Its items are then neither Visible nor Showing,
            // though they can still be Enabled.
            if (key.kind == Kind::MenuItem) popup = openPopupOf(barItem(key)->popup);
            // An item found through a PopupItem key proves its popup window exists, so the owner
            // is read without a test. The owner itself may be null.
            Window* owner = key.kind == Kind::MenuItem ? windowOf(key) : popup->owner;
            bool showing = popup != nullptr && isShowing(popup);
            if (isSeparator(*item)) {
                // A line, as a GTK menu's separator is: nothing to name, select or choose.
                d.role = Role::Separator;
                if (showing) d.states = Visible | Showing;
                return d;
            }
            d.role = Role::MenuItem;
            d.name = itemLabel(item->text);
            // Input is judged on the owner window where there is one, and on the popup only when
            // it stands alone.
            d.states = menuStates(owner != nullptr ? owner : popup, *item, showing);
            int index = key.kind == Kind::MenuItem ? key.second : key.first;
            if (popup != nullptr && hotItemOfPopup(popup->handle) == index) d.states |= Selected;
            if (isFocus(key)) d.states |= Focused;
            return d;
        }
        case Kind::DrawnLine: {
            DrawnLine line;
            d.role = Role::Label;
            if (!findLine(key, line)) return d;
            Window* window = windowOf(key);
            d.name = d.text = line.text();
            d.hasText = true;
            d.caret = 0;
            if (window->visible()) d.states |= Visible;
            if (isShowing(window)) d.states |= Showing;
            if (acceptsInput(window)) d.states |= Enabled;
            return d;
        }
    }
    return d;
}

Rect screenExtents(const Key& key) {
    Window* window = key.kind == Kind::Application ? nullptr : windowOf(key);
    if (window == nullptr) return {};
    switch (key.kind) {
        case Kind::Window: {
            RECT r;
            GetWindowRect(window->handle, &r);
            return Rect{r.left, r.top, r.right, r.bottom};
        }
        case Kind::MenuBar: {
            Rect content = contentRect(window);
            return Rect{content.left, content.top, content.right, content.top + menuBarHeight};
        }
        case Kind::BarItem: {
            Rect content = contentRect(window);
            return menuBarItemRect(window->handle, key.first).offset(content.left, content.top);
        }
        case Kind::MenuItem:
        case Kind::PopupItem: {
            const MenuItem* bar = key.kind == Kind::MenuItem ? barItem(key) : nullptr;
            Window* popup = key.kind == Kind::PopupItem ? window
                            : bar != nullptr            ? openPopupOf(bar->popup)
                                                        : nullptr;
            if (popup == nullptr) return {};
            int index = key.kind == Kind::MenuItem ? key.second : key.first;
            Rect client = clientOnScreen(popup);
            return popupItemRect(findMenu(menuOfPopup(popup->handle)), client.width(), index)
                .offset(client.left, client.top);
        }
        case Kind::DrawnLine: {
            DrawnLine line;
            if (!findLine(key, line)) return {};
            Rect client = clientOnScreen(window);
            return line.rect().offset(client.left, client.top);
        }
        default:
            return {};
    }
}

// Any object in a window, down to a menu item or drawn line, gets the corner of its top-level
// window's content area. On false x and y are not written.
bool windowOrigin(const Key& key, int& x, int& y) {
    Window* window = key.kind == Kind::Application ? nullptr : topLevelOf(windowOf(key));
    if (window == nullptr) return false;
    Rect content = contentRect(window);
    x = content.left;
    y = content.top;
    return true;
}

// Tells what kind of action an object has, not whether it would work now: a disabled button still
// answers "click", and act does the refusing.
std::string actionOf(const Key& key) {
    switch (key.kind) {
        case Kind::Window: {
            Window* window = windowOf(key);
            return window != nullptr && isButton(window) ? "click" : "";
        }
        case Kind::BarItem:
            return "click";
        case Kind::MenuItem:
        case Kind::PopupItem: {
            const MenuItem* item = menuItem(key);
            return item != nullptr && !isSeparator(*item) ? "click" : "";
        }
        default:
            return "";
    }
}

// For posted requests true means the message was queued, not that its work is done.
bool act(const Key& key) {
    switch (key.kind) {
        case Kind::Window: {
            Window* button = windowOf(key);
            if (button == nullptr || !isButton(button) || !isShowing(button) ||
                !acceptsInput(button))
                return false;
            // Posted, not sent: what the click starts (a message box, say) may run a loop of
            // its own, and the screen reader's request must be answered first.
            postClick(button->handle, BM_CLICK, 0, 0);
            return true;
        }
        case Kind::BarItem: {
            Window* window = windowOf(key);
            const MenuItem* item = barItem(key);
            // A held capture means a menu or a drag is in progress, so a new click on the bar is
            // refused.
            if (item == nullptr || !isShowing(window) || !acceptsInput(window) ||
                !itemEnabled(*item) || GetCapture() != nullptr)
                return false;
            if (item->popup == nullptr) {
                // A zero high word in WM_COMMAND's wParam marks the command as coming from a menu.
                postClick(window->handle, WM_COMMAND, MAKEWPARAM(item->id, 0), 0);
                return true;
            }
            // A press on the bar item opens its menu.
            Rect place = screenExtents(key);
            // This message carries screen coordinates, so the middle of the item's screen rect is
            // used: an item spanning 40 to 100 across and 20 to 44 down is pressed at (70, 32).
            postClick(window->handle, WM_NCLBUTTONDOWN, HTMENU,
                      MAKELPARAM((place.left + place.right) / 2, (place.top + place.bottom) / 2));
            return true;
        }
        case Kind::MenuItem: {
            Window* window = windowOf(key);
            const MenuItem* item = menuItem(key);
            // An item that opens a further menu has no command of its own, so it is refused along
            // with separators and disabled items.
            if (item == nullptr || item->popup != nullptr || !itemEnabled(*item) ||
                isSeparator(*item) || !acceptsInput(window))
                return false;
            // An open menu is given the choice itself and its answer returned; the command is
            // posted directly only when the menu is closed.
            if (Window* popup = openPopupOf(barItem(key)->popup))
                return chooseOpenMenuItem(popup->handle, key.second);
            // While another menu is open the choice would have to wait for it.
            if (GetCapture() != nullptr) return false;
            // What choosing it from its menu does once the menu has closed.
            postClick(window->handle, WM_COMMAND, MAKEWPARAM(item->id, 0), 0);
            return true;
        }
        case Kind::PopupItem:
            return chooseOpenMenuItem(reinterpret_cast<HWND>(key.handle), key.first);
        default:
            return false;
    }
}

// windowStates gives Focusable only to entries and buttons, so frames, panels, labels and menu
// objects are refused.
bool focusOn(const Key& key) {
    Window* window = key.kind == Kind::Window ? windowOf(key) : nullptr;
    if (window == nullptr || !(describeWindow(window).states & Focusable) || !isShowing(window) ||
        !acceptsInput(window))
        return false;
    SetFocus(window->handle);
    return true;
}

bool focusKey(Key& key) {
    // The last popup opened is the one in use.
    Window* popup = nullptr;
    // There is no early exit: the last match wins, which relies on allWindows listing windows in
    // the order they were opened.
    for (Window* window : allWindows())
        if (isPopupMenuWindow(window->handle) && !window->destroying && isShowing(window)) popup = window;
    if (popup != nullptr) {
        HMENU menu = menuOfPopup(popup->handle);
        int hot = hotItemOfPopup(popup->handle);
        Window* owner = popup->owner;
        Menu* bar = owner != nullptr ? barOf(owner) : nullptr;
        // A menu of the bar is followed there, as its items stand under the bar item.
        for (int i = 0; bar != nullptr && i < static_cast<int>(bar->items.size()); ++i)
            if (bar->items[static_cast<size_t>(i)].popup == menu) {
                uintptr_t handle = reinterpret_cast<uintptr_t>(owner->handle);
                // With the menu at bar index 1, hot item 2 gives {MenuItem, owner, 1, 2}. A
                // negative hot item means nothing is picked yet, and the focus stays on the bar
                // item.
                key = hot >= 0 ? Key{Kind::MenuItem, handle, i, hot}
                               : Key{Kind::BarItem, handle, i, 0};
                return true;
            }
        // A popup that belongs to no bar is followed by its own window: the hot item, or the popup
        // itself when none is hot.
        key = hot >= 0 ? Key{Kind::PopupItem, reinterpret_cast<uintptr_t>(popup->handle), hot, 0}
                       : windowKey(popup);
        return true;
    }
    // The bar in use from the keyboard, no menu open: its window holds the capture.
    Window* captured = findWindow(GetCapture());
    Menu* bar = captured != nullptr ? barOf(captured) : nullptr;
    // A window may hold the capture for other reasons, such as a mouse drag; a highlighted bar
    // item is what shows the bar is in use.
    if (bar != nullptr && bar->highlighted >= 0) {
        key =
            Key{Kind::BarItem, reinterpret_cast<uintptr_t>(captured->handle), bar->highlighted, 0};
        return true;
    }
    // Reached only when no menu is in use. With no focused window either, the result is false and
    // key is unchanged.
    Window* focus = focusWindow();
    if (focus == nullptr) return false;
    key = windowKey(focus);
    return true;
}

HWND entryOf(const Key& key) {
    Window* window = key.kind == Kind::Window ? windowOf(key) : nullptr;
    return window != nullptr && isEntry(window) ? window->handle : nullptr;
}

// Orders the ends whichever way the selection was made: anchor 7 and caret 3 give start 3 and end
// 7. An anchor equal to the caret selects nothing, so the result is false and start and end are
// not written.
bool selectionOf(const Key& key, int& start, int& end) {
    EditView view;
    HWND entry = entryOf(key);
    if (entry == nullptr || !editView(entry, view) || view.anchor == view.caret) return false;
    start = static_cast<int>(std::min(view.anchor, view.caret));
    end = static_cast<int>(std::max(view.anchor, view.caret));
    return true;
}

Rect characterBox(const Key& key, int offset) {
    if (offset < 0) return {};
    if (HWND entry = entryOf(key)) {
        Window* window = findWindow(entry);
        Rect client = clientOnScreen(window);
        return editCharacterBox(entry, static_cast<size_t>(offset)).offset(client.left, client.top);
    }
    DrawnLine line;
    if (key.kind != Kind::DrawnLine || !findLine(key, line)) return {};
    std::vector<Rect> cells = lineCells(line);
    // The offset just past the last character has no cell: a line of four cells answers offsets 0
    // to 3 and gives an empty rect for 4.
    if (offset >= static_cast<int>(cells.size())) return {};
    Rect client = clientOnScreen(windowOf(key));
    return cells[static_cast<size_t>(offset)].offset(client.left, client.top);
}

int offsetAtPoint(const Key& key, int screenX, int screenY) {
    if (HWND entry = entryOf(key)) {
        Rect client = clientOnScreen(findWindow(entry));
        if (!client.contains(screenX, screenY)) return -1;
        // Only the horizontal position is passed on, as an entry has a single line; the height was
        // already checked against the client area.
        return static_cast<int>(editPositionAt(entry, screenX - client.left));
    }
    DrawnLine line;
    if (key.kind != Kind::DrawnLine || !findLine(key, line)) return -1;
    Rect client = clientOnScreen(windowOf(key));
    // The same cells as in characterBox, so a point inside the box of offset n leads back to n,
    // joining spaces included. A point outside every cell gives -1.
    std::vector<Rect> cells = lineCells(line);
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i].contains(screenX - client.left, screenY - client.top))
            return static_cast<int>(i);
    return -1;
}

}  // namespace a11y
}  // namespace platform
