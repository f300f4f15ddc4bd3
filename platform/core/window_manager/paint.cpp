// Update regions and painting: invalidation, BeginPaint/EndPaint, GetDC/ReleaseDC,
// the non-client frame, and presenting what changed to the display.
#include "drawing.h"
#include "gdi.h"
#include "icons.h"
#include "layer_state.h"
#include "menu_bar_owner.h"
#include "messages.h"
#include "painting.h"
#include "scale.h"

namespace platform {

namespace {

// The border a child with WS_BORDER gets, as the themed controls of Windows 10 show it.
constexpr COLORREF childBorderColour = RGB(122, 122, 122);

// In client coordinates, with the origin at the client's corner. A window that is not showing gets
// an empty region, so drawing through a context clipped to it has no effect.
Region visibleClient(Window* window) {
    if (!isShowing(window)) return Region{};
    return Region(Rect{0, 0, window->client.width(), window->client.height()});
}

}  // namespace

void invalidate(Window* window, const Rect& clientArea, bool erase, bool children) {
    if (window == nullptr) return;
    Rect area = clientArea.intersect(Rect{0, 0, window->client.width(), window->client.height()});
    if (area.empty()) return;
    window->update.add(area);
    // The erase request is only ever added here: a later call without erase does not cancel one
    // still waiting.
    if (erase) window->erasePending = true;
    // WS_CLIPCHILDREN keeps the parent's invalidation from reaching the children.
    if (!children || (window->style & WS_CLIPCHILDREN)) return;
    for (Window* child : window->children) {
        if (!child->visible()) continue;
        Rect overlap = area.intersect(child->rect);
        if (overlap.empty()) continue;
        child->frameDirty = true;
        // Turns the parent's client coordinates into the child's: the child's place in the parent
        // is taken off, then its client area's offset within its own frame. With a child at 20 and
        // a border of 1, parent x 30 becomes 9.
        int dx = -child->rect.left - child->client.left;
        int dy = -child->rect.top - child->client.top;
        invalidate(child, overlap.offset(dx, dy), erase, true);
    }
}

void invalidateAll(Window* window, bool erase) {
    window->frameDirty = true;
    invalidate(window, Rect{0, 0, window->client.width(), window->client.height()}, erase, true);
    // This walks the children itself, so they are invalidated whole even under WS_CLIPCHILDREN,
    // where invalidate stops.
    for (Window* child : window->children)
        if (child->visible()) invalidateAll(child, erase);
}

// Takes surface units, turns them into device pixels and cuts them to the pixel buffer. What
// gathers in dirty is what presentAll sends to the display.
void markDirty(Window* topLevel, const Rect& surfaceArea) {
    Rect area = toDevice(surfaceArea).intersect(topLevel->pixels.bounds());
    if (!area.empty()) topLevel->dirty.add(area);
}

void paintFrame(Window* window) {
    window->frameDirty = false;
    if (!isShowing(window)) return;
    if (window->parent == nullptr) {
        if (window->menu != nullptr) paintMenuBar(window);
        return;
    }
    if (!(window->style & WS_BORDER)) return;
    // The border lies outside the client area, so it needs a context for the whole window, with
    // the outline starting at 0, 0.
    HDC dc = createWindowDeviceContext(window);
    RECT outline{0, 0, window->rect.width(), window->rect.height()};
    HBRUSH border = CreateSolidBrush(childBorderColour);
    FrameRect(dc, &outline, border);
    DeleteObject(border);
    releaseDeviceContext(dc);
}

LRESULT sendPaint(Window* window) {
    // The handle is kept because the window procedure may destroy the window during WM_PAINT; the
    // pointer is looked up again afterwards.
    HWND handle = window->handle;
    LRESULT result = sendMessage(window, WM_PAINT, 0, 0);
    // A window that does not validate itself on WM_PAINT would be asked again forever.
    if ((window = findWindow(handle)) != nullptr) {
        window->update.clear();
        window->erasePending = false;
    }
    return result;
}

namespace {

// Draws the frame and sends WM_PAINT where needed, to the window and then its children.
void updateNow(Window* window) {
    HWND handle = window->handle;
    if (!isShowing(window)) return;
    if (window->frameDirty) paintFrame(window);
    if (!window->update.empty()) {
        sendPaint(window);
        if ((window = findWindow(handle)) == nullptr) return;
    }
    // Handles are copied, not pointers, since painting one child can run code that adds or
    // destroys others. Each is looked up again just before its turn, and those gone are skipped.
    std::vector<HWND> handles;
    for (Window* child : window->children) handles.push_back(child->handle);
    for (HWND child : handles)
        if (Window* found = findWindow(child)) updateNow(found);
}

}  // namespace

// Holds one piece of work; a second call before the first frame replaces it.
void runAfterFirstFrame(void (*work)()) {
    windowManagerState().afterFirstFrame = work;
}

void presentAll() {
    for (Window* window : allWindows()) {
        // Only top-level windows are presented; children are drawn on the surface of the window
        // that holds them.
        if (window->parent != nullptr || window->dirty.empty()) continue;
        if (window->visible() && window->surface != 0)
            backend().present(window->surface, window->pixels, window->dirty.rects());
        // Cleared for hidden windows too, so their old areas do not pile up.
        window->dirty.clear();
    }
    // Making the icon's sizes would hold the first frame up: it goes once that is shown.
    if (!backend().firstFrameShown()) return;
    for (Window* window : allWindows()) {
        if (!window->iconPending || !window->visible() || window->surface == 0) continue;
        window->iconPending = false;
        setSurfaceIcon(window, window->windowClass->icon);
    }
    if (void (*work)() = windowManagerState().afterFirstFrame) {
        // Cleared before the call, so the work runs once and may itself put off something further.
        windowManagerState().afterFirstFrame = nullptr;
        work();
    }
}

}  // namespace platform

using namespace platform;

BOOL WINAPI InvalidateRect(HWND handle, const RECT* rect, BOOL erase) {
    Window* window = findWindow(handle);
    if (window == nullptr) return FALSE;
    // A null rectangle means the whole client area.
    Rect area = rect != nullptr ? Rect{rect->left, rect->top, rect->right, rect->bottom}
                                : Rect{0, 0, window->client.width(), window->client.height()};
    invalidate(window, area, erase != FALSE, true);
    return TRUE;
}

BOOL WINAPI ValidateRect(HWND handle, const RECT* rect) {
    Window* window = findWindow(handle);
    if (window == nullptr) return FALSE;
    if (rect == nullptr)
        window->update.clear();
    else
        window->update.subtract(Rect{rect->left, rect->top, rect->right, rect->bottom});
    // The erase request lasts as long as any part is left: validating the top 40 rows of a 100-row
    // update keeps it for the other 60.
    if (window->update.empty()) window->erasePending = false;
    return TRUE;
}

// Only reads the update region; nothing is validated or erased by asking.
BOOL WINAPI GetUpdateRect(HWND handle, LPRECT rect, BOOL) {
    Window* window = findWindow(handle);
    if (window == nullptr) return FALSE;
    Rect bounds = window->update.bounds();
    if (rect != nullptr) *rect = RECT{bounds.left, bounds.top, bounds.right, bounds.bottom};
    return !window->update.empty();
}

HDC WINAPI BeginPaint(HWND handle, LPPAINTSTRUCT paint) {
    Window* window = findWindow(handle);
    if (window == nullptr || paint == nullptr) return nullptr;
    if (window->frameDirty) paintFrame(window);
    // The region is copied before it is cleared, as the copy becomes the context's clip. Clearing
    // comes before WM_ERASEBKGND is sent, so whatever the handler invalidates is kept for the next
    // paint.
    Region clip = window->update;
    clip.intersect(visibleClient(window).bounds());
    bool erase = window->erasePending;
    window->update.clear();
    window->erasePending = false;

    HDC dc = createDeviceContext(window, clip);
    *paint = PAINTSTRUCT{};
    paint->hdc = dc;
    Rect bounds = clip.bounds();
    paint->rcPaint = RECT{bounds.left, bounds.top, bounds.right, bounds.bottom};
    if (erase && !clip.empty()) {
        // The window procedure sees WM_ERASEBKGND inside BeginPaint, with nothing left to paint.
        bool erased = sendMessage(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) != 0;
        // A zero answer to WM_ERASEBKGND means the background was not erased, and fErase leaves
        // that to the program.
        paint->fErase = erased ? FALSE : TRUE;
    }
    return dc;
}

// Only the context is left to release, since BeginPaint has already emptied the update region.
BOOL WINAPI EndPaint(HWND, const PAINTSTRUCT* paint) {
    if (paint == nullptr) return FALSE;
    releaseDeviceContext(paint->hdc);
    return TRUE;
}

// Clipped to the whole visible client area, not to the update region as in BeginPaint, and it
// validates nothing.
HDC WINAPI GetDC(HWND handle) {
    Window* window = findWindow(handle);
    if (window == nullptr) return nullptr;
    return createDeviceContext(window, visibleClient(window));
}

int WINAPI ReleaseDC(HWND, HDC dc) {
    if (findDeviceContext(dc) == nullptr) return 0;
    releaseDeviceContext(dc);
    return 1;
}

// Paints before returning, without going through the queue: the window first, then its
// descendants, each only where something is pending.
BOOL WINAPI UpdateWindow(HWND handle) {
    Window* window = findWindow(handle);
    if (window == nullptr) return FALSE;
    updateNow(window);
    return TRUE;
}
