// A window's menu bar: which menu it shows (SetMenu, GetMenu, DrawMenuBar), its strip of the
// surface, and the questions the window manager puts to the menus that own its items.
#include "menu_bar.h"

#include "drawing.h"
#include "menu_bar_owner.h"
#include "messages.h"
#include "painting.h"
#include "system_controls.h"

namespace platform {

// Connects windows to menus that are owned elsewhere: a window holds only an HMENU, and each
// question about bar items goes through systemControls(). Painting, hit tests and tracking are
// passed down to that interface, while the fill, text and position helpers give its implementer
// access to a window's surface by handle. Without installed controls the forwards do nothing, hit
// tests give -1 and SetMenu accepts only null. Changes mark frameDirty, and the bar is redrawn
// when the frame is next painted.
void menuBarChanged(HMENU menu) {
    for (Window* window : allWindows())
        if (window->parent == nullptr && window->menu == menu) window->frameDirty = true;
}

// Clears the handle from each window that holds it, so that none goes on asking about a menu that
// is gone.
void menuDestroyed(HMENU menu) {
    for (Window* window : allWindows())
        if (window->menu == menu) window->menu = nullptr;
}

// With askDisplay the window's place is taken from the display before the rectangle is worked out;
// otherwise the last known place serves. An unknown handle gives an empty rectangle.
Rect contentOnScreen(HWND handle, bool askDisplay) {
    Window* window = findWindow(handle);
    if (window == nullptr) return {};
    if (askDisplay) takeDisplayPlace(window);
    return contentRect(window);
}

void fillMenuBar(HWND window, const Rect& area, Pixel colour) {
    if (Window* top = findWindow(window)) fillSurface(top, area, colour);
}

void drawMenuBarText(HWND window, const Rect& clip, int x, int y, const std::string& text,
                     Pixel foreground, Pixel background) {
    if (Window* top = findWindow(window))
        drawSurfaceText(top, clip, x, y, text, foreground, background, false);
}

void paintMenuBar(Window* top) {
    if (const SystemControls* controls = systemControls()) controls->paintMenuBar(top->handle);
}

int menuBarItemAt(Window* top, int surfaceX, int surfaceY) {
    const SystemControls* controls = systemControls();
    return controls != nullptr ? controls->menuBarItemAt(top->handle, surfaceX, surfaceY) : -1;
}

void hoverMenuBar(Window* top, int item) {
    if (const SystemControls* controls = systemControls())
        controls->hoverMenuBar(top->handle, item);
}

// Tracking needs a menu as well as controls, so a window without a bar never starts it.
void trackMenuBar(Window* top, int firstItem, bool byMouse) {
    const SystemControls* controls = systemControls();
    if (controls != nullptr && top->menu != nullptr)
        controls->trackMenuBar(top->handle, firstItem, byMouse);
}

void destroyMenuOf(Window* top) {
    const SystemControls* controls = systemControls();
    if (controls != nullptr && top->menu != nullptr) controls->destroyMenu(top->menu);
}

}  // namespace platform

using namespace platform;

BOOL WINAPI SetMenu(HWND handle, HMENU menuHandle) {
    Window* window = findWindow(handle);
    if (window == nullptr || window->parent != nullptr) return FALSE;
    const SystemControls* controls = systemControls();
    if (menuHandle != nullptr && (controls == nullptr || !controls->isMenu(menuHandle)))
        return FALSE;
    Rect oldClient = window->client;
    window->menu = menuHandle;
    updateClientRect(window);
    window->frameDirty = true;
    // WM_SIZE goes out only if the client area really changed, as when a bar appears or goes;
    // swapping menus that leave it alone just redraws the frame.
    if (!(oldClient == window->client)) {
        invalidateAll(window);
        sendMessage(window, WM_SIZE, SIZE_RESTORED,
                    MAKELPARAM(window->client.width(), window->client.height()));
    }
    return TRUE;
}

HMENU WINAPI GetMenu(HWND handle) {
    Window* window = findWindow(handle);
    return window != nullptr && window->parent == nullptr ? window->menu : nullptr;
}

BOOL WINAPI DrawMenuBar(HWND handle) {
    Window* window = findWindow(handle);
    if (window == nullptr || window->parent != nullptr) return FALSE;
    window->frameDirty = true;
    return TRUE;
}
