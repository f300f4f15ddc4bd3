// The screen and what the display changes under the windows without being asked: its
// size, windows that other clients destroy, moves that nobody reports.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <vector>

#include "font.h"

#include "input.h"
#include "layer.h"
#include "layer_state.h"
#include "menu_bar.h"
#include "messages.h"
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

namespace {

// A top-level window as it will be at the new scale.
struct RescaledWindow {
    Window* window;
    Rect rect;
    Pixmap pixels;
};

// For each device pixel along a side at the scale `to`, the pixel at the scale `from` that
// shows the same place: in the same 96-dpi pixel, as far into it. Nothing a window drew
// then lands in a neighbour's 96-dpi pixels, where no repaint would wipe it.
std::vector<int> sourcePixels(int length, int oldLength, DeviceScale from, DeviceScale to) {
    std::vector<int> sources(static_cast<size_t>(length));
    for (int device = 0; device < length; ++device) {
        const int64_t logical = to.pixelAt(device);
        const int64_t into = device - to.edge(logical);
        const int64_t newWidth = to.edge(logical + 1) - to.edge(logical);
        const int64_t oldWidth = from.edge(logical + 1) - from.edge(logical);
        const int64_t source = from.edge(logical) + into * oldWidth / newWidth;
        sources[static_cast<size_t>(device)] =
            static_cast<int>(std::clamp<int64_t>(source, 0, oldLength - 1));
    }
    return sources;
}

// A window's picture at scale `from` as `width` x `height` pixels at scale `to`.
Pixmap rescaledPicture(const Pixmap& old, DeviceScale from, DeviceScale to, int width,
                       int height) {
    Pixmap picture;
    picture.pixels.assign(static_cast<size_t>(width) * height, 0xFFFFFF);
    picture.width = width;
    picture.height = height;
    if (old.width <= 0 || old.height <= 0) return picture;
    const std::vector<int> columns = sourcePixels(width, old.width, from, to);
    const std::vector<int> rows = sourcePixels(height, old.height, from, to);
    for (int y = 0; y < height; ++y) {
        const Pixel* source = old.row(rows[static_cast<size_t>(y)]);
        Pixel* target = picture.row(y);
        for (int x = 0; x < width; ++x) target[x] = source[columns[static_cast<size_t>(x)]];
    }
    return picture;
}

// Everything the windows need at `scale`, made while the old is still in use: the font at
// that size, and each top-level window's pixels with its old picture stretched onto them.
// Throws std::bad_alloc, or returns false, when the memory is not there.
bool prepareScale(DeviceScale scale, std::vector<RescaledWindow>& windows) {
    if (!Font::prepareDeviceFont(scale)) return false;
    for (Window* window : allWindows()) {
        if (window->parent != nullptr) continue;
        // A window too big for the largest pixels at the new scale shrinks to fit them.
        Rect rect = limitTopLevelRect(window, window->rect, scale);
        Rect content = contentRect(window);
        content.right -= window->rect.width() - rect.width();
        content.bottom -= window->rect.height() - rect.height();
        Rect device = placedOnDevice(content, scale);
        windows.push_back({window, rect,
                           rescaledPicture(window->pixels, deviceScale(), scale, device.width(),
                                           device.height())});
    }
    return true;
}

}  // namespace

// As Windows does for a program that knows nothing of the display's resolution, what each
// window shows is stretched to the new scale, so text drawn outside WM_PAINT (the result
// line) stays; then everything that paints itself is painted again, crisp, over it. The
// change is made whole or not at all: without memory for it every window stays as it was,
// drawn and hit-tested at the old scale, and standard error says so once.
void deviceScaleChanged(DeviceScale newScale) {
    WindowManagerState& state = windowManagerState();
    DeviceScale oldScale = deviceScale();
    if (newScale == oldScale) return;
    std::vector<RescaledWindow> windows;
    bool prepared = false;
    try {
        prepared = prepareScale(newScale, windows);
    } catch (const std::bad_alloc&) {
        prepared = false;
    }
    if (!prepared) {
        if (state.refusedScaleUnits != newScale.units())
            std::fprintf(stderr,
                         "loQuarn: not enough memory to draw at the display's new scale of %d%%; "
                         "the windows stay at %d%%\n",
                         newScale.units() * 100 / DeviceScale::unit,
                         oldScale.units() * 100 / DeviceScale::unit);
        state.refusedScaleUnits = newScale.units();
        return;
    }
    state.refusedScaleUnits = 0;
    takeDeviceScale(newScale);
    std::vector<HWND> shown;
    for (RescaledWindow& rescaled : windows) {
        Window* window = rescaled.window;
        window->pixels = std::move(rescaled.pixels);
        if (!(rescaled.rect == window->rect)) moveWindowTo(window, rescaled.rect, true, false);
        if (window->surface != 0) {
            backend().setGeometry(window->surface, placedOnDevice(window->rect),
                                  placedOnDevice(contentRect(window)));
            shown.push_back(window->handle);
        }
        window->dirty = Region(window->pixels.bounds());
        invalidateAll(window, false);
    }
    // The smallest size in device pixels changes with them.
    for (HWND handle : shown)
        if (Window* window = findWindow(handle)) tellMinimumSize(window);
    screenChanged();
}

void tellMinimumSize(Window* window) {
    if (window->parent != nullptr) return;
    HWND handle = window->handle;
    Rect screen = screenRect();
    FrameMetrics m = frameMetrics(window);
    // The defaults, as Windows fills them in: maximized, the frame lies just off the screen.
    MINMAXINFO sizes{};
    sizes.ptMaxSize = {screen.width() + m.left + m.right, screen.height() + m.top + m.bottom};
    sizes.ptMaxPosition = {screen.left - m.left, screen.top - m.top};
    sizes.ptMinTrackSize = {minimumTrackWidth, minimumTrackHeight};
    sizes.ptMaxTrackSize = sizes.ptMaxSize;
    sendMessage(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&sizes));
    if ((window = findWindow(handle)) == nullptr || window->surface == 0 ||
        (window->style & WS_THICKFRAME) == 0)
        return;
    m = frameMetrics(window);
    DeviceScale scale = deviceScale();
    int width = std::max<int>(1, sizes.ptMinTrackSize.x - m.left - m.right);
    int height = std::max<int>(1, sizes.ptMinTrackSize.y - m.top - m.bottom);
    backend().setMinimumSize(window->surface, clampedInt(scale.edge(width)),
                             clampedInt(scale.edge(height)));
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
        case SM_CXMINTRACK:
            return minimumTrackWidth;
        case SM_CYMINTRACK:
            return minimumTrackHeight;
        case SM_CXDOUBLECLK:
        case SM_CYDOUBLECLK:
            return doubleClickSize;
        default:
            return 0;
    }
}
