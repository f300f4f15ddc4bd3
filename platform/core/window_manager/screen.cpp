// The screen and what the display changes under the windows without being asked: its
// size, windows that other clients destroy, moves that nobody reports.
#include <windows.h>

#include "input.h"
#include "layer.h"
#include "layer_state.h"
#include "menus.h"
#include "painting.h"
#include "scale.h"
#include "screen.h"
#include "window.h"

namespace platform {

Rect screenRect() {
    Rect& known = windowManagerState().knownScreen;
    if (known.empty()) known = logicalScreen();
    return known;
}

void screenChanged() {
    Rect screen = logicalScreen();
    Rect& known = windowManagerState().knownScreen;
    if (screen.empty() || screen == known) return;
    known = screen;
    for (Window* window : allWindows())
        if (window->parent == nullptr)
            PostMessageA(window->handle, WM_DISPLAYCHANGE, 32,
                         MAKELPARAM(screen.width(), screen.height()));
}

// As Windows does for a program that knows nothing of the display's resolution, what each
// window shows is stretched to the new scale, so text drawn outside WM_PAINT (the result
// line) stays; then everything that paints itself is painted again, crisp, over it.
void deviceScaleChanged(DeviceScale oldScale) {
    if (deviceScale() == oldScale) return;
    for (Window* window : allWindows()) {
        // Without memory for the new size the old pixels stay, drawn clipped to them.
        if (window->parent != nullptr || !rescaleSurfacePixels(window)) continue;
        if (window->surface != 0)
            backend().setGeometry(window->surface, placedOnDevice(window->rect),
                                  placedOnDevice(contentRect(window)));
        window->dirty = Region(window->pixels.bounds());
        invalidateAll(window, false);
    }
    screenChanged();
}

void surfaceLost(Window* window) {
    window->surface = 0;
    DestroyWindow(window->handle);
    // A modal loop waiting for its next message then looks at its windows again.
    PostMessageA(nullptr, WM_NULL, 0, 0);
}

void takeDisplayPlace(Window* window) {
    Rect device;
    if (window->surface == 0 || !backend().locateSurface(window->surface, device)) return;
    Rect content = placedLogical(device, deviceScale());
    Rect current = contentRect(window);
    if (content.left == current.left && content.top == current.top) return;
    moveWindowTo(window,
                 window->rect.offset(content.left - current.left, content.top - current.top), true,
                 true);
}

}  // namespace platform

using namespace platform;

int WINAPI GetSystemMetrics(int index) {
    ensureStarted();
    Rect screen = screenRect();
    switch (index) {
        case SM_CXSCREEN:
            return screen.width();
        case SM_CYSCREEN:
            return screen.height();
        case SM_CYCAPTION:
            return captionHeight;
        case SM_CXBORDER:
        case SM_CYBORDER:
            return 1;
        case SM_CYMENU:
            return menuBarHeight;
        case SM_CXFRAME:
        case SM_CYFRAME:
            return sizingFrame;
        case SM_CXDOUBLECLK:
        case SM_CYDOUBLECLK:
            return doubleClickSize;
        default:
            return 0;
    }
}
