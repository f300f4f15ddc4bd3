// X11 surfaces: one X window for each, with the properties window managers read (names,
// size, WM and Motif hints, window type and states, transient owner), and the states the
// manager gives it back (minimized or not).
#include "x11_display.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "keys.h"

namespace platform {

namespace {

// Bits of _MOTIF_WM_HINTS, as the Motif window manager defined them.
enum MotifHints : unsigned long {
    motifFunctions = 1,
    motifDecorations = 2,
    motifFunctionResize = 2,
    motifFunctionMove = 4,
    motifFunctionMinimize = 8,
    motifFunctionMaximize = 16,
    motifFunctionClose = 32,
    motifDecorBorder = 2,
    motifDecorResizeHandle = 4,
    motifDecorTitle = 8,
    motifDecorMenu = 16,
    motifDecorMinimize = 32,
    motifDecorMaximize = 64,
};

// A format-32 property of `window`, of `type`, up to `length` items: the client side
// holds them as longs. None when the window has no such property.
std::vector<unsigned long> longsOf(Display* display, Window window, Atom property, Atom type,
                                   long length) {
    std::vector<unsigned long> items;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, length, False, type, &actualType, &format,
                           &count, &after, &data) == Success &&
        data) {
        if (format == 32) {
            const unsigned long* longs = reinterpret_cast<unsigned long*>(data);
            items.assign(longs, longs + count);
        }
        XFree(data);
    }
    return items;
}

// Where a window of `length` pixels starting at `start` stays on a screen of
// `screenLength`: moved no further than it takes to show it whole, or from its start
// where it is longer than the screen.
int keptOnScreen(int start, int length, int screenStart, int screenLength) {
    if (length >= screenLength) return screenStart;
    return std::clamp(start, screenStart, screenStart + screenLength - length);
}

}  // namespace

// A manager that starts sets the root window's check property, and one that ends takes
// its check window with it: the answer is kept until either is heard of. Events already
// sent are read first, so that a manager seen starting is not missed.
bool X11Backend::windowManagerRunning() {
    XEvent change;
    while (XCheckIfEvent(
        display_, &change,
        [](Display*, XEvent* event, XPointer self) -> Bool {
            const auto* backend = reinterpret_cast<X11Backend*>(self);
            return event->type == PropertyNotify && event->xproperty.window == backend->root_ &&
                   event->xproperty.atom == backend->netSupportingWmCheck_;
        },
        reinterpret_cast<XPointer>(this)))
        forgetWindowManager();
    if (managerKnown_) return managerRunning_;
    auto supportingWindow = [&](Window window) -> Window {
        const std::vector<unsigned long> found =
            longsOf(display_, window, netSupportingWmCheck_, XA_WINDOW, 1);
        return found.size() == 1 ? found[0] : 0;
    };
    const Window check = supportingWindow(root_);
    // Its end, should it come, is told as the check window's destruction: asked for before
    // the window is read, so that an end between the two is not missed.
    if (check != 0) XSelectInput(display_, check, StructureNotifyMask);
    managerRunning_ = check != 0 && supportingWindow(check) == check;
    managerKnown_ = true;
    managerCheck_ = managerRunning_ ? check : 0;
    return managerRunning_;
}

// A window manager puts its frame's top-left where the window is asked to go (north-
// west gravity), as MoveWindow places the outer frame on Windows, and keeps it on the
// screen. With no manager there is no frame, and the drawn area goes where it would sit
// inside one, as far as the screen allows: the whole window where it fits, else its
// top-left corner and menu bar. Menus are placed by the core alone.
// Returns whether `x`, `y` are the drawn area's place rather than the frame's.
bool X11Backend::place(const Surface& surface, const Rect& frame, const Rect& content, int& x,
                       int& y) {
    if (surface.kind == SurfaceKind::Popup) {
        x = content.left;
        y = content.top;
    } else if (windowManagerRunning()) {
        x = frame.left;
        y = frame.top;
        return false;
    } else {
        x = keptOnScreen(content.left, content.width(), screenArea_.left, screenArea_.width());
        y = keptOnScreen(content.top, content.height(), screenArea_.top, screenArea_.height());
    }
    return true;
}

// A window placed elsewhere than the core asked: the core hears where, as it hears of a
// window manager's moves.
void X11Backend::takePlace(Surface& surface, const Rect& content, int x, int y) {
    surface.content = content.offset(x - content.left, y - content.top);
    if (surface.content == content) return;
    Event event;
    event.type = Event::Type::Configured;
    event.surface = surface.id;
    event.content = surface.content;
    push(event);
}

// The screen changed size: where no window manager does it, the windows are moved back
// on it.
void X11Backend::keepWindowsOnScreen() {
    if (windowManagerRunning()) return;
    for (auto& entry : surfaces_) {
        Surface& surface = entry.second;
        int x = 0;
        int y = 0;
        place(surface, surface.content, surface.content, x, y);
        if (x == surface.content.left && y == surface.content.top) continue;
        XMoveWindow(display_, surface.window, x, y);
        takePlace(surface, surface.content, x, y);
    }
    XFlush(display_);
}

void X11Backend::setSizeHints(const Surface& surface, int x, int y) {
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = USPosition | PPosition | USSize | PSize | PWinGravity;
    hints->x = x;
    hints->y = y;
    hints->width = std::max(1, surface.content.width());
    hints->height = std::max(1, surface.content.height());
    hints->win_gravity = NorthWestGravity;
    if (!surface.resizable) {
        hints->flags |= PMinSize | PMaxSize;
        hints->min_width = hints->max_width = hints->width;
        hints->min_height = hints->max_height = hints->height;
    } else if (surface.minWidth > 0 && surface.minHeight > 0) {
        hints->flags |= PMinSize;
        hints->min_width = surface.minWidth;
        hints->min_height = surface.minHeight;
    }
    XSetWMNormalHints(display_, surface.window, hints);
    XFree(hints);
}

void X11Backend::setMotifHints(const Surface& surface) {
    unsigned long functions = motifFunctionMove | motifFunctionClose;
    unsigned long decorations = motifDecorBorder | motifDecorTitle | motifDecorMenu;
    if (surface.resizable) {
        functions |= motifFunctionResize;
        decorations |= motifDecorResizeHandle;
    }
    if (surface.minimizable) {
        functions |= motifFunctionMinimize;
        decorations |= motifDecorMinimize;
    }
    if (surface.maximizable) {
        functions |= motifFunctionMaximize;
        decorations |= motifDecorMaximize;
    }
    // Format 32 properties are arrays of long on the client side.
    unsigned long hints[5] = {motifFunctions | motifDecorations, functions, decorations, 0, 0};
    XChangeProperty(display_, surface.window, motifWmHints_, motifWmHints_, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(hints), 5);
}

void X11Backend::setWmHints(const Surface& surface) {
    XWMHints* hints = XAllocWMHints();
    hints->flags = InputHint | StateHint;
    hints->input = True;
    hints->initial_state = NormalState;
    if (surface.iconPixmap) {
        hints->flags |= IconPixmapHint | IconMaskHint;
        hints->icon_pixmap = surface.iconPixmap;
        hints->icon_mask = surface.iconMask;
    }
    XSetWMHints(display_, surface.window, hints);
    XFree(hints);
}

// A message box is modal and, being owned, has no taskbar button of its own, as on
// Windows. The manager drops _NET_WM_STATE when a window is withdrawn, so it is set
// again before each showing.
void X11Backend::setDialogStates(const Surface& surface) {
    Atom states[] = {netWmStateModal_, netWmStateSkipTaskbar_};
    XChangeProperty(display_, surface.window, netWmState_, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(states), 2);
}

void X11Backend::setUtf8Property(Window window, Atom property, const std::string& utf8) {
    XChangeProperty(display_, window, property, utf8String_, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()),
                    static_cast<int>(utf8.size()));
}

void X11Backend::askManager(Window window, Atom type, const std::array<long, 5>& data) {
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = type;
    message.xclient.format = 32;
    std::copy(data.begin(), data.end(), message.xclient.data.l);
    XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
    XFlush(display_);
}

SurfaceId X11Backend::createSurface(const SurfaceSettings& settings) {
    Surface surface;
    surface.id = nextId_++;
    surface.kind = settings.kind;
    surface.content = settings.content;
    surface.resizable = settings.resizable && settings.kind == SurfaceKind::Main;
    surface.maximizable = settings.maximizable && settings.kind == SurfaceKind::Main;
    surface.minimizable = settings.minimizable && settings.kind == SurfaceKind::Main;

    int x = 0;
    int y = 0;
    const bool contentPlaced = place(surface, settings.frame, settings.content, x, y);

    XSetWindowAttributes attributes{};
    unsigned long mask = CWBackPixmap | CWBorderPixel | CWBitGravity | CWEventMask;
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;
    // Growing keeps the old pixels in place; only the new strips are exposed.
    attributes.bit_gravity = NorthWestGravity;
    attributes.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask |
                            ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            LeaveWindowMask | FocusChangeMask | PropertyChangeMask;
    if (settings.kind == SurfaceKind::Popup) {
        attributes.override_redirect = True;
        attributes.save_under = True;
        mask |= CWOverrideRedirect | CWSaveUnder;
    }
    surface.window = XCreateWindow(display_, root_, x, y,
                                   static_cast<unsigned>(std::max(1, settings.content.width())),
                                   static_cast<unsigned>(std::max(1, settings.content.height())), 0,
                                   CopyFromParent, InputOutput, CopyFromParent, mask, &attributes);

    XClassHint classHint;
    char className[] = "loQuarn";
    classHint.res_name = className;
    classHint.res_class = className;
    XSetClassHint(display_, surface.window, &classHint);

    long pid = static_cast<long>(getpid());
    XChangeProperty(display_, surface.window, netWmPid_, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0) {
        XChangeProperty(display_, surface.window, XA_WM_CLIENT_MACHINE, XA_STRING, 8,
                        PropModeReplace, reinterpret_cast<unsigned char*>(host),
                        static_cast<int>(std::strlen(host)));
    }

    Atom windowType = settings.kind == SurfaceKind::Popup    ? windowTypePopupMenu_
                      : settings.kind == SurfaceKind::Dialog ? windowTypeDialog_
                                                             : windowTypeNormal_;
    XChangeProperty(display_, surface.window, netWmWindowType_, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&windowType), 1);

    if (settings.kind != SurfaceKind::Popup) {
        setWmHints(surface);
        XSetWMProtocols(display_, surface.window, &wmDeleteWindow_, 1);
        setSizeHints(surface, x, y);
        setMotifHints(surface);
    }
    if (settings.owner != 0) {
        if (const Surface* owner = find(settings.owner))
            XSetTransientForHint(display_, surface.window, owner->window);
    }

    const SurfaceId id = surface.id;
    Surface& stored = surfaces_[id] = surface;
    if (contentPlaced) takePlace(stored, settings.content, x, y);
    setTitle(id, settings.title);
    if (settings.kind != SurfaceKind::Popup && inputMethodOpened_) createInputContext(stored);
    return id;
}

void X11Backend::destroySurface(SurfaceId id) {
    Surface* surface = find(id);
    if (!surface) return;
    if (surface->inputContext) XDestroyIC(surface->inputContext);
    releaseImage(*surface);
    releaseIconPixmaps(*surface);
    // Destroying the window also ends its grab.
    if (pointerGrab_ == surface->window) pointerGrab_ = 0;
    XDestroyWindow(display_, surface->window);
    XFlush(display_);
    surfaces_.erase(id);
    for (auto it = queue_.begin(); it != queue_.end();)
        it = it->surface == id ? queue_.erase(it) : it + 1;
}

void X11Backend::setTitle(SurfaceId id, const std::string& title) {
    Surface* surface = find(id);
    if (!surface) return;
    const std::string utf8 = text::utf8FromWindows1252(title);
    // WM_NAME is Latin-1 when the title allows it; UTF-8 otherwise, which managers read.
    std::string latin1;
    for (Atom property : {XA_WM_NAME, XA_WM_ICON_NAME}) {
        if (text::latin1FromWindows1252(title, latin1))
            XChangeProperty(display_, surface->window, property, XA_STRING, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(latin1.data()),
                            static_cast<int>(latin1.size()));
        else
            setUtf8Property(surface->window, property, utf8);
    }
    setUtf8Property(surface->window, netWmName_, utf8);
    setUtf8Property(surface->window, netWmIconName_, utf8);
    XFlush(display_);
}

void X11Backend::setGeometry(SurfaceId id, const Rect& frame, const Rect& content) {
    Surface* surface = find(id);
    if (!surface) return;
    surface->content = content;
    int x = 0;
    int y = 0;
    if (place(*surface, frame, content, x, y)) takePlace(*surface, content, x, y);
    if (surface->kind != SurfaceKind::Popup) setSizeHints(*surface, x, y);
    XMoveResizeWindow(display_, surface->window, x, y,
                      static_cast<unsigned>(std::max(1, content.width())),
                      static_cast<unsigned>(std::max(1, content.height())));
    XFlush(display_);
}

void X11Backend::setMaximizable(SurfaceId id, bool maximizable) {
    Surface* surface = find(id);
    if (!surface || surface->kind == SurfaceKind::Popup) return;
    surface->maximizable = maximizable;
    setMotifHints(*surface);
    XFlush(display_);
}

void X11Backend::setVisible(SurfaceId id, bool visible) {
    Surface* surface = find(id);
    if (!surface) return;
    const bool wasVisible = surface->wantVisible;
    surface->wantVisible = visible;
    if (surface->kind == SurfaceKind::Popup) {
        if (visible) {
            XMapRaised(display_, surface->window);
            grabPointer(*surface);
        } else {
            releasePointer(*surface);
            XUnmapWindow(display_, surface->window);
        }
    } else if (visible) {
        if (surface->kind == SurfaceKind::Dialog && !wasVisible) setDialogStates(*surface);
        XMapRaised(display_, surface->window);
    } else {
        XWithdrawWindow(display_, surface->window, screen_);
    }
    XFlush(display_);
}

void X11Backend::handleConfigure(Surface& surface, const XConfigureEvent& configure) {
    // A synthetic event, from the manager or from anyone, tells a position only (ICCCM):
    // the size comes from the server's own events alone. In those the position is relative
    // to the parent: where a manager has framed the window the server is asked where it
    // really is; a window of the root's gives its place on the screen itself.
    int x = configure.x;
    int y = configure.y;
    int width = configure.width;
    int height = configure.height;
    Window child = 0;
    if (configure.send_event) {
        width = surface.content.width();
        height = surface.content.height();
    } else if (surface.reparented) {
        XTranslateCoordinates(display_, surface.window, root_, 0, 0, &x, &y, &child);
    }
    const Rect content{x, y, x + width, y + height};
    if (content == surface.content) return;
    surface.content = content;
    Event event;
    event.type = Event::Type::Configured;
    event.surface = surface.id;
    event.content = content;
    push(event);
}

bool X11Backend::locateSurface(SurfaceId id, Rect& content) {
    Surface* surface = find(id);
    if (!surface) return false;
    int x = 0;
    int y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(display_, surface->window, root_, 0, 0, &x, &y, &child))
        return false;
    content = surface->content.offset(x - surface->content.left, y - surface->content.top);
    return true;
}

// Another client destroyed the window: what we held for it goes, and the core hears.
void X11Backend::handleDestroyed(Surface& surface) {
    const SurfaceId id = surface.id;
    if (surface.inputContext) XDestroyIC(surface.inputContext);
    releaseImage(surface);
    if (pointerGrab_ == surface.window) pointerGrab_ = 0;
    surfaces_.erase(id);
    for (auto it = queue_.begin(); it != queue_.end();)
        it = it->surface == id ? queue_.erase(it) : it + 1;
    Event event;
    event.type = Event::Type::Destroyed;
    event.surface = id;
    push(event);
}

std::vector<Atom> X11Backend::netWmStates(const Surface& surface) {
    return longsOf(display_, surface.window, netWmState_, XA_ATOM, 64);
}

// ICCCM's WM_STATE says IconicState, or EWMH's _NET_WM_STATE holds _NET_WM_STATE_HIDDEN.
// Being unmapped says nothing by itself: managers also unmap the windows of the
// workspaces not shown.
bool X11Backend::minimizedByManager(const Surface& surface, const std::vector<Atom>& states) {
    const std::vector<unsigned long> wmState =
        longsOf(display_, surface.window, wmState_, wmState_, 2);
    const bool minimized = !wmState.empty() && wmState[0] == IconicState;
    return minimized || std::find(states.begin(), states.end(), netWmStateHidden_) != states.end();
}

// Some managers (openbox) offer to maximize whatever may be resized, Motif hints or not.
// A window without a maximize box asks the manager back, as a pager would, to take the
// maximized state off again. It asks once: a manager that keeps the state is not asked
// again until it has let go of it.
void X11Backend::refuseMaximized(Surface& surface, const std::vector<Atom>& states) {
    auto holds = [&](Atom state) {
        return std::find(states.begin(), states.end(), state) != states.end();
    };
    if (!holds(netWmStateMaximizedVert_) && !holds(netWmStateMaximizedHorz_)) {
        surface.unmaximizeAsked = false;
        return;
    }
    if (surface.maximizable || surface.kind != SurfaceKind::Main || surface.unmaximizeAsked) return;
    surface.unmaximizeAsked = true;
    const long remove = 0, fromApplication = 1;
    askManager(surface.window, netWmState_,
               {remove, static_cast<long>(netWmStateMaximizedVert_),
                static_cast<long>(netWmStateMaximizedHorz_), fromApplication, 0});
}

// The properties are read again rather than taken from the event, so a notification
// another client sends cannot make up a state.
void X11Backend::handleProperty(Surface& surface, const XPropertyEvent& property) {
    if (property.atom != wmState_ && property.atom != netWmState_) return;
    // While the core keeps the surface hidden, the manager's view of it is not news.
    if (!surface.wantVisible || surface.kind == SurfaceKind::Popup) return;
    const std::vector<Atom> states = netWmStates(surface);
    refuseMaximized(surface, states);
    const bool minimized = minimizedByManager(surface, states);
    if (minimized == surface.minimized) return;
    surface.minimized = minimized;
    Event event;
    event.surface = surface.id;
    event.type = minimized ? Event::Type::Minimized : Event::Type::Restored;
    push(event);
}

}  // namespace platform
