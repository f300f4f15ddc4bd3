// Drawing on windows: device contexts for a window's client area or whole window, the
// table through which GDI reaches their pixels, and drawing straight onto a surface.
#include "drawing.h"

#include "accessibility_core.h"
#include "gdi.h"
#include "painting.h"
#include "scale.h"

namespace platform {

namespace {

// Ties windows to GDI: a context made here holds a window handle and the `windowAccess` table,
// whose functions turn the handle back into the top-level window's pixels. The clip is worked out
// when the context is made, in surface coordinates, from the window's own rectangle, its
// ancestors' client areas and the surface. The last two functions go round contexts and write to
// the pixels directly, so they mark what they changed dirty themselves.
bool targetOfWindow(HWND handle, DrawingTarget& target) {
    Window* window = findWindow(handle);
    if (window == nullptr) return false;
    Window* top = topLevelOf(window);
    // Points into the Window itself, so the target must not outlive the top-level window.
    target.pixels = &top->pixels;
    target.top = top->handle;
    target.scale = deviceScale();
    // The layer's own controls tell a screen reader their text themselves.
    target.recordsText = a11y::hooks() != nullptr && !window->windowClass->system;
    return true;
}

void markWindowDirty(HWND top, const Rect& surfaceArea) {
    if (Window* window = findWindow(top)) markDirty(window, surfaceArea);
}

void textDrawn(HWND window, const char* text, int length, const TextCells& cells,
               const Region& clip) {
    if (const a11y::Hooks* hooks = a11y::hooks())
        hooks->textDrawn(window, text, length, cells, clip);
}

void areaFilled(HWND window, const Rect& area) {
    if (const a11y::Hooks* hooks = a11y::hooks()) hooks->areaFilled(window, area);
}

// Nothing may be drawn outside the ancestors' client areas or the surface.
void clipToAncestorsAndSurface(Region& clip, Window* window) {
    // Starts at the parent because both callers have already limited the clip to the window's own
    // rectangle.
    for (Window* up = window->parent; up != nullptr; up = up->parent)
        clip.intersect(clientInSurface(up));
    clip.intersect(topLevelOf(window)->pixels.bounds());
}

constexpr WindowAccess windowAccess{targetOfWindow, markWindowDirty, textDrawn, areaFilled};

}  // namespace

HDC createDeviceContext(Window* window, const Region& clientClip) {
    DeviceContext context;
    context.window = window->handle;
    context.access = &windowAccess;
    Rect client = clientInSurface(window);
    context.originX = client.left;
    context.originY = client.top;
    // A window that is not showing still gets a context, but no clip is worked out for it.
    if (isShowing(window)) {
        context.clip = clientClip;
        // The shift comes first because `client` is in surface coordinates: with the client at
        // (10, 30), a clip of (0, 0)-(50, 20) becomes (10, 30)-(60, 50).
        context.clip.offset(client.left, client.top);
        context.clip.intersect(client);
        clipToAncestorsAndSurface(context.clip, window);
    }
    return addDeviceContext(std::move(context));
}

HDC createWindowDeviceContext(Window* window) {
    DeviceContext context;
    context.window = window->handle;
    context.access = &windowAccess;
    Rect outer = windowInSurface(window);
    context.originX = outer.left;
    context.originY = outer.top;
    context.clientArea = false;
    if (isShowing(window)) {
        context.clip = Region(outer);
        clipToAncestorsAndSurface(context.clip, window);
    }
    return addDeviceContext(std::move(context));
}

void fillSurface(Window* top, const Rect& area, Pixel colour) {
    Rect content = contentRect(top);
    // The content rectangle is in screen coordinates, so only its size counts here: with content
    // 200 wide, an area from 150 to 260 is cut to end at 200.
    Rect part = area.intersect(Rect{0, 0, content.width(), content.height()});
    if (part.empty()) return;
    // The pixels are in device units, while markDirty takes the 96-dpi area.
    top->pixels.fill(toDevice(part), colour);
    markDirty(top, part);
}

void drawSurfaceText(Window* top, const Rect& clip, int x, int y, const std::string& text,
                     Pixel foreground, Pixel background, bool opaque) {
    if (text.empty()) return;
    Rect drawn = drawTextInto(top->pixels, deviceScale(), {clip}, x, y, text.data(),
                              static_cast<int>(text.size()), foreground, background, opaque);
    markDirty(top, drawn.intersect(clip));
}

}  // namespace platform
