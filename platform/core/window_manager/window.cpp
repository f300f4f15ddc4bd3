// The window tree: creating and destroying windows, showing, enabling and placing them.
// Their long values and text are in window_data.cpp.
#include "window.h"

#include "layer_state.h"

#include <map>

#include "classes.h"
#include "focus.h"
#include "input.h"
#include "layer.h"
#include "menu_bar.h"
#include "menu_bar_owner.h"
#include "messages.h"
#include "painting.h"
#include "scale.h"
#include "screen.h"
#include "timers.h"

namespace platform {

namespace {

constexpr int defaultLeft = 120;
constexpr int defaultTop = 90;
constexpr int defaultWidth = 640;
constexpr int defaultHeight = 480;
// The largest drawn area a top-level window gets on any side, whatever is asked for.
constexpr int maxSurfaceSide = 16384;

// Owns each live window, keyed by its handle. The map is ordered and handles only grow, so walking
// it gives windows in order of creation.
std::map<uintptr_t, std::unique_ptr<Window>>& windowTable() {
    return windowManagerState().windows.windows;
}

std::vector<std::unique_ptr<Window>>& destroyedWindows() {
    return windowManagerState().windows.destroyed;
}

// Raises the counter before using it, so nextHandle is at all times the handle given out last,
// which lastWindowHandle relies on. The table owns the record; the returned pointer is only
// borrowed.
Window* createWindowRecord() {
    auto window = std::make_unique<Window>();
    windowManagerState().windows.nextHandle += 4;
    window->handle = reinterpret_cast<HWND>(windowManagerState().windows.nextHandle);
    Window* raw = window.get();
    windowTable()[windowManagerState().windows.nextHandle] = std::move(window);
    return raw;
}

// Takes the window out of the table but keeps its record alive in the destroyed list. Callers
// further up the stack may still hold the pointer: they can read window->handle and learn from
// findWindow that the window is gone.
void releaseWindowRecord(Window* window) {
    auto& table = windowTable();
    auto it = table.find(reinterpret_cast<uintptr_t>(window->handle));
    if (it == table.end()) return;
    // What a destroyed window drew is of no use to anyone: it goes now, the record later.
    window->pixels = Pixmap{};
    window->dirty = Region{};
    window->update = Region{};
    // The record must be moved out before the erase, which would otherwise delete it while
    // pointers to it are still in use.
    destroyedWindows().push_back(std::move(it->second));
    table.erase(it);
}

// WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so it is compared as a whole: a window with
// WS_BORDER alone has no caption. A captioned popup is a Dialog only when it has an owner; without
// one it counts as Main.
SurfaceKind surfaceKindOf(const Window* window) {
    if ((window->style & WS_CAPTION) == WS_CAPTION) {
        return window->owner != nullptr && (window->style & WS_POPUP) ? SurfaceKind::Dialog
                                                                      : SurfaceKind::Main;
    }
    return (window->style & WS_POPUP) ? SurfaceKind::Popup : SurfaceKind::Main;
}

// The window's rectangles pass through placedOnDevice here, as they do for setGeometry, while the
// record keeps them unconverted. An owner of 0 stands for no owner.
SurfaceSettings surfaceSettingsOf(const Window* window) {
    SurfaceSettings settings;
    settings.kind = surfaceKindOf(window);
    settings.owner = window->owner != nullptr ? window->owner->surface : 0;
    settings.frame = placedOnDevice(window->rect);
    settings.content = placedOnDevice(contentRect(window));
    settings.title = window->text;
    settings.resizable = (window->style & WS_THICKFRAME) != 0;
    settings.maximizable = (window->style & WS_MAXIMIZEBOX) != 0;
    settings.minimizable = (window->style & WS_MINIMIZEBOX) != 0;
    return settings;
}

// Sends WM_DESTROY from the parent down. The child list is copied because a handler may destroy
// children and so change it. A child is marked as destroying before its message, so a
// DestroyWindow from its handler returns FALSE instead of starting a second destruction.
void sendDestroy(Window* window) {
    sendMessage(window, WM_DESTROY, 0, 0);
    std::vector<Window*> children = window->children;
    for (Window* child : children)
        if (findWindow(child->handle) != nullptr) {
            child->destroying = true;
            sendDestroy(child);
        }
}

// Second pass of a destruction, from the children up. For a parent P with one child C the messages
// run WM_DESTROY to P, then to C, then WM_NCDESTROY to C, then to P. The list is copied because
// each child removes itself from its parent's children.
void finishDestroy(Window* window) {
    std::vector<Window*> children = window->children;
    for (Window* child : children)
        if (findWindow(child->handle) != nullptr) finishDestroy(child);
    // The last message goes out while the handle can still be found; the timers, the surface, the
    // menu and the record go after it.
    sendMessage(window, WM_NCDESTROY, 0, 0);
    forgetWindow(window);
    dropTimers(window->handle);
    if (window->parent != nullptr) {
        auto& siblings = window->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
    }
    if (window->surface != 0) backend().destroySurface(window->surface);
    window->surface = 0;
    destroyMenuOf(window);
    releaseWindowRecord(window);
}

// WM_MOVE carries the client area's origin, on the screen for a top-level window and within the
// parent's client area for a child. A child at left 10 whose client area starts at 1 reports x =
// 11.
void notifyMoveAndSize(Window* window, bool moved, bool resized) {
    if (moved) {
        POINT origin{0, 0};
        ClientToScreen(window->handle, &origin);
        if (window->parent != nullptr) {
            origin.x = window->rect.left + window->client.left;
            origin.y = window->rect.top + window->client.top;
        }
        sendMessage(window, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    }
    // The WM_MOVE handler may have destroyed the window, so it is looked up again before WM_SIZE.
    if (resized && findWindow(window->handle) != nullptr)
        sendMessage(window, WM_SIZE, SIZE_RESTORED,
                    MAKELPARAM(window->client.width(), window->client.height()));
}

}  // namespace

// The size a top-level window may have: pixels of at most maxSurfaceSide a side.
Rect limitTopLevelRect(const Window* window, const Rect& rect) {
    return limitTopLevelRect(window, rect, deviceScale());
}

// Only the area inside the frame is limited, so the frame's sides are added on top: with a limit
// of 16384 and sides of 1, the width may reach 16386. The top left corner stays where it was, and
// a smaller rectangle comes back unchanged.
Rect limitTopLevelRect(const Window* window, const Rect& rect, DeviceScale scale) {
    FrameMetrics m = frameMetrics(window);
    int most = clampedInt(scale.pixelAt(maxSurfaceSide));
    int width = std::min(rect.width(), most + m.left + m.right);
    int height = std::min(rect.height(), most + m.top + m.bottom);
    return Rect{rect.left, rect.top, rect.left + width, rect.top + height};
}

// A mark for collectDestroyedWindows: windows created later have greater handles.
uintptr_t lastWindowHandle() {
    return windowManagerState().windows.nextHandle;
}

// Frees the records of destroyed windows whose handles lie above the mark. With a mark of 40, the
// records of 44 and 48 go and that of 40 stays, since code that was running before the mark was
// taken may still point to it.
void collectDestroyedWindows(uintptr_t createdAfter) {
    auto& destroyed = destroyedWindows();
    destroyed.erase(std::remove_if(destroyed.begin(), destroyed.end(),
                                   [&](const std::unique_ptr<Window>& window) {
                                       return reinterpret_cast<uintptr_t>(window->handle) >
                                              createdAfter;
                                   }),
                    destroyed.end());
}

// Finds live windows only. A destroyed window gives null even while its record waits to be
// collected, which makes this the test to repeat after every message that could have destroyed the
// window.
Window* findWindow(HWND handle) {
    auto& table = windowTable();
    auto it = table.find(reinterpret_cast<uintptr_t>(handle));
    return it == table.end() ? nullptr : it->second.get();
}

// Returns a copy of the list, so a caller may destroy windows while going through it. The pointers
// may by then belong to destroyed windows and need findWindow before use.
std::vector<Window*> allWindows() {
    std::vector<Window*> windows;
    for (auto& entry : windowTable()) windows.push_back(entry.second.get());
    return windows;
}

// Climbs through parents, not owners, so an owned dialog is its own top level. Null gives null,
// which CreateWindowExA uses for a window without a parent.
Window* topLevelOf(Window* window) {
    while (window != nullptr && window->parent != nullptr) window = window->parent;
    return window;
}

// A window shows only if it and all its ancestors are visible and the top-level one is not iconic.
// Null gives true, so IsWindowVisible tests for it first.
bool isShowing(const Window* window) {
    for (; window != nullptr; window = window->parent) {
        if (!window->visible()) return false;
        if (window->parent == nullptr && window->iconic) return false;
    }
    return true;
}

// A disabled ancestor blocks input for everything inside it, whereas IsWindowEnabled looks at the
// window's own flag alone.
bool acceptsInput(const Window* window) {
    for (; window != nullptr; window = window->parent)
        if (!window->enabled()) return false;
    return true;
}

// A window counts as within itself, and null is within nothing, so callers may pass a focus window
// that does not exist.
bool isWithin(const Window* window, const Window* outer) {
    for (; window != nullptr; window = window->parent)
        if (window == outer) return true;
    return false;
}

// Creation gives a surface to parentless windows only, hence the test of the parent. Children draw
// into the surface of their top-level window.
Window* windowOfSurface(SurfaceId surface) {
    for (auto& entry : windowTable())
        if (entry.second->surface == surface && entry.second->parent == nullptr)
            return entry.second.get();
    return nullptr;
}

namespace {

// Works from the style alone, so AdjustWindowRectEx can use it before there is a window. A caption
// includes WS_DLGFRAME, so a captioned window has sizingFrame on its sides and sizingFrame +
// captionHeight on top. The menu bar is kept apart from the top because the surface includes it
// but the client area does not.
FrameMetrics frameMetricsOf(DWORD style, bool topLevel, bool withMenu) {
    FrameMetrics metrics;
    int side = 0;
    if (style & (WS_THICKFRAME | WS_DLGFRAME))
        side = sizingFrame;
    else if (style & WS_BORDER)
        side = 1;
    metrics.left = metrics.right = metrics.bottom = metrics.top = side;
    if (topLevel && (style & WS_CAPTION) == WS_CAPTION) metrics.top = side + captionHeight;
    if (topLevel && withMenu) metrics.menuBar = menuBarHeight;
    return metrics;
}

}  // namespace

FrameMetrics frameMetrics(const Window* window) {
    return frameMetricsOf(window->style, window->parent == nullptr, window->menu != nullptr);
}

// The client rectangle is relative to the window's own top left corner. A 200 by 100 window with
// sides of 1 and no menu gets {1, 1, 199, 99}. It must be called after every change of the
// rectangle, as moveWindowTo does.
void updateClientRect(Window* window) {
    FrameMetrics m = frameMetrics(window);
    int width = window->rect.width();
    int height = window->rect.height();
    Rect client{m.left, m.top + m.menuBar, width - m.right, height - m.bottom};
    // A window smaller than its frame gets an empty client area, never a negative one: with width
    // 1 and sides of 1 the right edge would be 0 and is raised to 1.
    client.right = std::max(client.left, client.right);
    client.bottom = std::max(client.top, client.bottom);
    window->client = client;
}

// The part of the window that its surface shows: everything inside the frame, menu bar included.
// It is in the same coordinates as the window's rectangle, unlike the client rectangle.
Rect contentRect(const Window* window) {
    FrameMetrics m = frameMetrics(window);
    Rect content{window->rect.left + m.left, window->rect.top + m.top, window->rect.right - m.right,
                 window->rect.bottom - m.bottom};
    content.right = std::max(content.left, content.right);
    content.bottom = std::max(content.top, content.bottom);
    return content;
}

// Surface coordinates start at the top left of the content, so a top-level window's own rectangle
// starts at minus its frame. Its client area then begins at (0, menuBar). For a child, this and
// clientInSurface call each other up the tree, adding each parent's client origin.
Rect windowInSurface(const Window* window) {
    if (window->parent == nullptr) {
        FrameMetrics m = frameMetrics(window);
        return window->rect.offset(-window->rect.left - m.left, -window->rect.top - m.top);
    }
    Rect parentClient = clientInSurface(window->parent);
    return window->rect.offset(parentClient.left, parentClient.top);
}

Rect clientInSurface(const Window* window) {
    Rect outer = windowInSurface(window);
    return window->client.offset(outer.left, outer.top);
}

// The point is relative to the window's client area. Children are tried from last to first, so the
// later one wins where two overlap, and the search goes on inside the first that contains the
// point. Disabled children are found too; without a hit the window itself is the answer.
Window* childAt(Window* window, int x, int y) {
    for (auto it = window->children.rbegin(); it != window->children.rend(); ++it) {
        Window* child = *it;
        if (!child->visible() || !child->rect.contains(x, y)) continue;
        // Moves the point into the child's client area: (30, 40) over a child at (10, 10) with its
        // client at (1, 1) becomes (19, 29). On the child's frame the result may be negative.
        int childX = x - child->rect.left - child->client.left;
        int childY = y - child->rect.top - child->client.top;
        return childAt(child, childX, childY);
    }
    return window;
}

// Sizes the pixels to the content as placed on the device, not to the window's own units. Running
// out of memory is reported as false, so the caller can refuse the size.
bool resizeSurfacePixels(Window* window) {
    Rect content = placedOnDevice(contentRect(window));
    try {
        window->pixels.resize(content.width(), content.height(), 0xFFFFFF);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Applies a new rectangle, telling the display, the window and the update regions.
void moveWindowTo(Window* window, const Rect& asked, bool repaint, bool fromDisplay) {
    // The old rectangles serve three ends: going back when memory runs out, telling a move from a
    // resize, and finding what was uncovered.
    Rect oldRect = window->rect;
    Rect oldClient = window->client;
    Rect rect = window->parent == nullptr ? limitTopLevelRect(window, asked) : asked;
    window->rect = rect;
    updateClientRect(window);
    bool moved = rect.left != oldRect.left || rect.top != oldRect.top;
    bool resized = rect.width() != oldRect.width() || rect.height() != oldRect.height();
    if (window->parent == nullptr) {
        if (resized && !resizeSurfacePixels(window)) {
            // Without memory for the new size the window keeps its old one.
            window->rect = oldRect;
            // The client area must follow the restored rectangle. If the change came from the
            // display, its surface already has the new size and is told to go back; otherwise the
            // display has heard nothing yet.
            updateClientRect(window);
            if (fromDisplay && window->surface != 0)
                backend().setGeometry(window->surface, placedOnDevice(window->rect),
                                      placedOnDevice(contentRect(window)));
            return;
        }
        // A change that came from the display needs no echo, unless the limit cut the rectangle
        // down and the display's idea of it is now wrong.
        if ((!fromDisplay || !(rect == asked)) && window->surface != 0)
            backend().setGeometry(window->surface, placedOnDevice(window->rect),
                                  placedOnDevice(contentRect(window)));
    }
    if (resized) window->frameDirty = true;
    if (repaint && resized) {
        // Without redraw class styles only the newly exposed strips become invalid.
        bool redrawAll = (window->windowClass->style & (CS_HREDRAW | CS_VREDRAW)) != 0;
        Region exposed(Rect{0, 0, window->client.width(), window->client.height()});
        // Going from a 200 by 100 client area to 250 by 120 leaves the right 50 columns and the
        // bottom 20 rows. Shrinking leaves nothing to invalidate.
        if (!redrawAll) exposed.subtract(Rect{0, 0, oldClient.width(), oldClient.height()});
        for (const Rect& strip : exposed.rects()) invalidate(window, strip, true, true);
    }
    // A moved or resized child uncovers part of its parent at the old place and has to be drawn
    // again at the new one.
    if (repaint && window->parent != nullptr && (moved || resized)) {
        invalidate(window->parent, oldRect, true, true);
        invalidateAll(window);
    }
    // Comes last because the handlers may move or destroy the window; nothing here depends on it
    // afterwards.
    notifyMoveAndSize(window, moved, resized);
}

}  // namespace platform

using namespace platform;

// Builds the record and, for a top-level window, its surface, then lets the window procedure
// accept or refuse. Returns null for an unknown class, a parent that is not a live window, or
// WS_CHILD without a parent. Null also follows when a handler refuses or destroys the window
// during creation.
HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                            int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param) {
    ensureStarted();
    WindowClass* windowClass = findClass(className);
    if (windowClass == nullptr) return nullptr;
    Window* parentWindow = parent != nullptr ? findWindow(parent) : nullptr;
    if (parent != nullptr && parentWindow == nullptr) return nullptr;
    if ((style & WS_CHILD) && parentWindow == nullptr) return nullptr;

    Window* window = createWindowRecord();
    window->windowClass = windowClass;
    window->procedure = windowClass->procedure;
    // WS_VISIBLE is held back until the creation messages are through; ShowWindow sets it at the
    // end. If it were set now, ShowWindow would take the window for already shown and send no
    // WM_SHOWWINDOW.
    window->style = style & ~WS_VISIBLE;
    window->exStyle = exStyle;
    window->instance = instance;
    window->extra.assign(static_cast<size_t>(windowClass->extraBytes), 0);
    if (style & WS_CHILD) {
        window->parent = parentWindow;
        // For a child the menu argument carries its control id rather than a menu.
        window->id = static_cast<int>(reinterpret_cast<intptr_t>(menu));
        parentWindow->children.push_back(window);
        // CW_USEDEFAULT in x replaces y as well, and in width replaces height, whatever those
        // hold.
        if (x == CW_USEDEFAULT) x = y = 0;
        if (width == CW_USEDEFAULT) width = height = 0;
    } else {
        // The owner is a top-level window even when the caller names a child as parent.
        window->owner = topLevelOf(parentWindow);
        window->menu = menu;
        if (x == CW_USEDEFAULT) {
            x = defaultLeft;
            y = defaultTop;
        }
        if (width == CW_USEDEFAULT) {
            width = defaultWidth;
            height = defaultHeight;
        }
    }
    // Negative sizes become 0. With all defaults a top-level window gets {120, 90, 760, 570}.
    window->rect = Rect{x, y, x + std::max(0, width), y + std::max(0, height)};
    window->text = windowName != nullptr ? windowName : "";
    if (window->parent == nullptr) window->rect = limitTopLevelRect(window, window->rect);
    updateClientRect(window);
    if (window->parent == nullptr) {
        if (!resizeSurfacePixels(window)) {
            // No surface exists and no message has been sent yet, so putting the record away is
            // the whole cleanup.
            releaseWindowRecord(window);
            return nullptr;
        }
        // The surface's settings are read from the rectangle, style, owner and text, so all of
        // these must be set before this call.
        window->surface = backend().createSurface(surfaceSettingsOf(window));
        window->iconPending = windowClass->icon != nullptr;
    }

    // From here on each message may destroy the window, so the handle is looked up again after
    // each one.
    HWND handle = window->handle;
    // As on Windows, the first message a top-level window hears asks for its sizes.
    if (window->parent == nullptr) tellMinimumSize(window);
    if (findWindow(handle) == nullptr) return nullptr;
    // Position and size have their defaults filled in, but are neither raised to 0 nor limited,
    // and the style still has WS_VISIBLE as the caller gave it.
    CREATESTRUCTA create{
        param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
        windowName, className, exStyle};
    // Zero from WM_NCCREATE refuses the window, as does -1 from WM_CREATE below. DestroyWindow is
    // given the handle, so it simply returns FALSE if the handler has already destroyed the
    // window.
    if (!sendMessage(window, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
        DestroyWindow(handle);
        return nullptr;
    }
    if (findWindow(handle) == nullptr) return nullptr;
    if (sendMessage(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    if (findWindow(handle) == nullptr) return nullptr;
    if (window->parent != nullptr && findWindow(window->parent->handle) != nullptr)
        sendMessage(window->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, window->id),
                    reinterpret_cast<LPARAM>(handle));
    if ((style & WS_VISIBLE) && findWindow(handle) != nullptr) ShowWindow(handle, SW_SHOW);
    return findWindow(handle) != nullptr ? handle : nullptr;
}

// Owned windows go first, then the window is hidden, gives up the focus, and is taken down in two
// passes by sendDestroy and finishDestroy. The destroying flag makes a nested call from one of the
// handlers return FALSE.
BOOL WINAPI DestroyWindow(HWND handle) {
    Window* window = findWindow(handle);
    if (window == nullptr || window->destroying) return FALSE;
    window->destroying = true;
    // Destroying one owned window can take others with it, so each one in the copied list is
    // looked up before its turn.
    for (Window* other : allWindows())
        if (other->owner == window && findWindow(other->handle) != nullptr)
            DestroyWindow(other->handle);
    if (window->visible()) {
        window->style &= ~WS_VISIBLE;
        if (window->parent == nullptr) {
            if (window->surface != 0) backend().setVisible(window->surface, false);
        } else {
            invalidate(window->parent, window->rect, true, true);
        }
    }
    // Giving up the focus can run handlers that end the window, so it is looked up again.
    withdrawFocus(window);
    if (findWindow(handle) == nullptr) return TRUE;
    sendDestroy(window);
    if (findWindow(handle) != nullptr) finishDestroy(window);
    return TRUE;
}

BOOL WINAPI IsWindow(HWND handle) {
    return findWindow(handle) != nullptr;
}

BOOL WINAPI IsWindowVisible(HWND handle) {
    Window* window = findWindow(handle);
    return window != nullptr && isShowing(window);
}

BOOL WINAPI IsWindowEnabled(HWND handle) {
    Window* window = findWindow(handle);
    return window != nullptr && window->enabled();
}

BOOL WINAPI IsIconic(HWND handle) {
    Window* window = findWindow(handle);
    return window != nullptr && window->iconic;
}

// Starts at the parent, so a window is not its own child, and counts descendants at any depth.
// Owners do not count.
BOOL WINAPI IsChild(HWND parent, HWND handle) {
    Window* window = findWindow(handle);
    for (Window* up = window ? window->parent : nullptr; up != nullptr; up = up->parent)
        if (up->handle == parent) return TRUE;
    return FALSE;
}

// A top-level window answers with its owner, as on Windows; GetAncestor with GA_PARENT does not.
HWND WINAPI GetParent(HWND handle) {
    Window* window = findWindow(handle);
    if (window == nullptr) return nullptr;
    if (window->parent != nullptr) return window->parent->handle;
    return window->owner != nullptr ? window->owner->handle : nullptr;
}

int WINAPI GetDlgCtrlID(HWND handle) {
    Window* window = findWindow(handle);
    return window != nullptr && window->parent != nullptr ? window->id : 0;
}

// Returns whether the window was visible before, not whether the call worked. Showing a visible
// window or hiding a hidden one sends no message.
BOOL WINAPI ShowWindow(HWND handle, int command) {
    Window* window = findWindow(handle);
    if (window == nullptr) return FALSE;
    bool wasVisible = window->visible();
    if (command == SW_HIDE) {
        if (!wasVisible) return FALSE;
        window->style &= ~WS_VISIBLE;
        sendMessage(window, WM_SHOWWINDOW, FALSE, 0);
        if (findWindow(handle) == nullptr) return TRUE;
        if (window->parent == nullptr)
            backend().setVisible(window->surface, false);
        else
            invalidate(window->parent, window->rect, true, true);
        // Focus is withdrawn after the visible flag is cleared, and that may run handlers, hence
        // the lookup before forgetWindow.
        withdrawFocus(window);
        if (findWindow(handle) != nullptr) forgetWindow(window);
        return TRUE;
    }
    if (!wasVisible) {
        window->style |= WS_VISIBLE;
        sendMessage(window, WM_SHOWWINDOW, TRUE, 0);
        if (findWindow(handle) == nullptr) return FALSE;
        if (window->parent == nullptr) backend().setVisible(window->surface, true);
        invalidateAll(window);
    }
    bool activates =
        command != SW_SHOWNA && command != SW_SHOWNOACTIVATE && command != SW_SHOWMINNOACTIVE;
    // Only a top-level window that was hidden is activated, and not for the commands that ask to
    // leave activation alone.
    if (window->parent == nullptr && activates && !wasVisible) activate(window);
    return wasVisible;
}

BOOL WINAPI MoveWindow(HWND handle, int x, int y, int width, int height, BOOL repaint) {
    Window* window = findWindow(handle);
    if (window == nullptr) return FALSE;
    moveWindowTo(window, Rect{x, y, x + std::max(0, width), y + std::max(0, height)},
                 repaint != FALSE, false);
    return TRUE;
}

// Returns whether the window was disabled before. Enabling an enabled window compares false with
// false and returns early, so WM_ENABLE is sent only on a real change.
BOOL WINAPI EnableWindow(HWND handle, BOOL enable) {
    Window* window = findWindow(handle);
    if (window == nullptr) return FALSE;
    bool wasDisabled = !window->enabled();
    if (wasDisabled == (enable == FALSE)) return wasDisabled;
    if (enable)
        window->style &= ~WS_DISABLED;
    else
        window->style |= WS_DISABLED;
    if (!enable) {
        endHoverWithin(window);
        // The focus may sit in a descendant, which the disabled window also cuts off from input.
        if (isWithin(focusWindow(), window)) SetFocus(nullptr);
        if (captureWindow() == window) ReleaseCapture();
    }
    sendMessage(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    if (findWindow(handle) != nullptr && window->parent != nullptr) invalidateAll(window);
    return wasDisabled;
}

BOOL WINAPI GetWindowRect(HWND handle, LPRECT rect) {
    Window* window = findWindow(handle);
    if (window == nullptr || rect == nullptr) return FALSE;
    Rect r = window->rect;
    // A child's rectangle is relative to its parent's client area, so the parent's client origin
    // on the screen is added.
    if (window->parent != nullptr) {
        POINT origin{0, 0};
        ClientToScreen(window->parent->handle, &origin);
        r = r.offset(origin.x, origin.y);
    }
    *rect = RECT{r.left, r.top, r.right, r.bottom};
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND handle, LPRECT rect) {
    Window* window = findWindow(handle);
    if (window == nullptr || rect == nullptr) return FALSE;
    *rect = RECT{0, 0, window->client.width(), window->client.height()};
    return TRUE;
}

// Adds the client origin of the window and of each ancestor. For a child at (10, 10) without a
// frame, in a window whose client area starts at (104, 120) on the screen, the point (0, 0)
// becomes (114, 130).
BOOL WINAPI ClientToScreen(HWND handle, LPPOINT point) {
    Window* window = findWindow(handle);
    if (window == nullptr || point == nullptr) return FALSE;
    for (; window != nullptr; window = window->parent) {
        point->x += window->rect.left + window->client.left;
        point->y += window->rect.top + window->client.top;
    }
    return TRUE;
}

// Asks ClientToScreen where the client origin lies and subtracts it, so the two stay exact
// opposites.
BOOL WINAPI ScreenToClient(HWND handle, LPPOINT point) {
    if (point == nullptr) return FALSE;
    POINT origin{0, 0};
    if (!ClientToScreen(handle, &origin)) return FALSE;
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

HWND WINAPI GetAncestor(HWND handle, UINT flags) {
    Window* window = findWindow(handle);
    if (window == nullptr) return nullptr;
    if (flags == GA_PARENT) return window->parent != nullptr ? window->parent->handle : nullptr;
    if (flags == GA_ROOT) return topLevelOf(window)->handle;
    return nullptr;
}

// Grows a wanted client rectangle by the same metrics that updateClientRect takes away. For a
// WS_CHILD style with WS_BORDER, {0, 0, 100, 20} becomes {-1, -1, 101, 21}.
BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD) {
    if (rect == nullptr) return FALSE;
    FrameMetrics frame = frameMetricsOf(style, (style & WS_CHILD) == 0, menu != FALSE);
    rect->left -= frame.left;
    rect->top -= frame.top + frame.menuBar;
    rect->right += frame.right;
    rect->bottom += frame.bottom;
    return TRUE;
}
