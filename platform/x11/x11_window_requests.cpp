// What the program asks of the window manager beyond a window's place and look: the
// smallest size, minimizing, the manager's own move and resize, and the activation.
#include "x11_display.h"

#include <X11/Xutil.h>

namespace platform {

namespace {

// _NET_WM_MOVERESIZE's directions for a move or resize driven by the keyboard, as the
// window menu starts them, and its source for a request from an application.
constexpr long sizeByKeyboard = 9;
constexpr long moveByKeyboard = 10;
constexpr long fromApplication = 1;

}  // namespace

// The size hints keep the other fields the window's geometry set.
void X11Backend::setMinimumSize(SurfaceId id, int width, int height) {
    Surface* surface = find(id);
    if (!surface || surface->kind == SurfaceKind::Popup || !surface->resizable) return;
    surface->minWidth = width;
    surface->minHeight = height;
    XSizeHints* hints = XAllocSizeHints();
    long supplied = 0;
    if (!XGetWMNormalHints(display_, surface->window, hints, &supplied)) hints->flags = 0;
    hints->flags |= PMinSize;
    hints->min_width = width;
    hints->min_height = height;
    XSetWMNormalHints(display_, surface->window, hints);
    XFree(hints);
    XFlush(display_);
}

// A move or resize is the manager's to carry out, from the pointer's place; without a
// manager nothing happens.
void X11Backend::startWindowOperation(SurfaceId id, WindowOperation operation) {
    Surface* surface = find(id);
    if (!surface || surface->kind == SurfaceKind::Popup) return;
    if (operation == WindowOperation::Minimize) {
        XIconifyWindow(display_, surface->window, screen_);
        XFlush(display_);
        return;
    }
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned buttons = 0;
    XQueryPointer(display_, surface->window, &root, &child, &rootX, &rootY, &x, &y, &buttons);
    const long noButton = 0;  // the keyboard drives it
    askManager(surface->window, netWmMoveResize_,
               {rootX, rootY, operation == WindowOperation::Move ? moveByKeyboard : sizeByKeyboard,
                noButton, fromApplication});
}

// The manager is asked, with the time of the input that led here, so that a manager that
// prevents focus stealing sees the user's own action; without one the focus is set here.
void X11Backend::activateSurface(SurfaceId id) {
    Surface* surface = find(id);
    if (!surface || surface->kind == SurfaceKind::Popup) return;
    if (!windowManagerRunning()) {
        XRaiseWindow(display_, surface->window);
        XSetInputFocus(display_, surface->window, RevertToParent, lastTime_);
        XFlush(display_);
        return;
    }
    askManager(surface->window, netActiveWindow_,
               {fromApplication, static_cast<long>(lastTime_), 0, 0, 0});
}

}  // namespace platform
