// X11 surfaces: one X window for each, with the properties window managers read
// (names, icon, size and Motif hints, window type, transient owner).
#include "x11_display.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "../backend/keys.h"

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

}  // namespace

bool X11Backend::windowManagerRunning() {
    auto supportingWindow = [&](Window window) -> Window {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        Window found = 0;
        if (XGetWindowProperty(display_, window, netSupportingWmCheck_, 0, 1, False, XA_WINDOW,
                               &type, &format, &count, &after, &data) == Success &&
            data) {
            if (type == XA_WINDOW && format == 32 && count == 1)
                found = *reinterpret_cast<Window*>(data);
            XFree(data);
        }
        return found;
    };
    const Window check = supportingWindow(root_);
    return check != 0 && supportingWindow(check) == check;
}

// A window manager puts its frame's top-left where the window is asked to go (north-
// west gravity), as MoveWindow places the outer frame on Windows. With no manager
// there is no frame, and the drawn area goes where it would sit inside one.
void X11Backend::place(const Surface& surface, const Rect& frame, const Rect& content, int& x,
                       int& y) {
    if (surface.kind != SurfaceKind::Popup && windowManagerRunning()) {
        x = frame.left;
        y = frame.top;
    } else {
        x = content.left;
        y = content.top;
    }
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

void X11Backend::setUtf8Property(Window window, Atom property, const std::string& utf8) {
    XChangeProperty(display_, window, property, utf8String_, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()),
                    static_cast<int>(utf8.size()));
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
    place(surface, settings.frame, settings.content, x, y);

    XSetWindowAttributes attributes{};
    unsigned long mask = CWBackPixmap | CWBorderPixel | CWBitGravity | CWEventMask;
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;
    // Growing keeps the old pixels in place; only the new strips are exposed.
    attributes.bit_gravity = NorthWestGravity;
    attributes.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask |
                            ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            FocusChangeMask;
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

    const char* type = settings.kind == SurfaceKind::Popup    ? "_NET_WM_WINDOW_TYPE_POPUP_MENU"
                       : settings.kind == SurfaceKind::Dialog ? "_NET_WM_WINDOW_TYPE_DIALOG"
                                                              : "_NET_WM_WINDOW_TYPE_NORMAL";
    Atom windowType = atom(type);
    XChangeProperty(display_, surface.window, netWmWindowType_, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&windowType), 1);

    if (settings.kind != SurfaceKind::Popup) {
        XWMHints* hints = XAllocWMHints();
        hints->flags = InputHint | StateHint;
        hints->input = True;
        hints->initial_state = NormalState;
        XSetWMHints(display_, surface.window, hints);
        XFree(hints);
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
    setTitle(id, settings.title);
    if (settings.kind != SurfaceKind::Popup && inputMethodOpened_) createInputContext(stored);
    return id;
}

void X11Backend::destroySurface(SurfaceId id) {
    Surface* surface = find(id);
    if (!surface) return;
    if (surface->inputContext) XDestroyIC(surface->inputContext);
    releaseImage(*surface);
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
    const std::string utf8 = keys::utf8FromWindows1252(title);
    // WM_NAME is Latin-1 when the title allows it; UTF-8 otherwise, which managers read.
    std::string latin1;
    for (Atom property : {XA_WM_NAME, XA_WM_ICON_NAME}) {
        if (keys::latin1FromWindows1252(title, latin1))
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

void X11Backend::setIcon(SurfaceId id, const IconImage* icon) {
    Surface* surface = find(id);
    if (!surface) return;
    if (!icon || icon->width <= 0 || icon->height <= 0) {
        XDeleteProperty(display_, surface->window, netWmIcon_);
    } else {
        std::vector<unsigned long> data;
        data.reserve(2 + icon->argb.size());
        data.push_back(static_cast<unsigned long>(icon->width));
        data.push_back(static_cast<unsigned long>(icon->height));
        data.insert(data.end(), icon->argb.begin(), icon->argb.end());
        XChangeProperty(display_, surface->window, netWmIcon_, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(data.data()),
                        static_cast<int>(data.size()));
    }
    XFlush(display_);
}

void X11Backend::setGeometry(SurfaceId id, const Rect& frame, const Rect& content) {
    Surface* surface = find(id);
    if (!surface) return;
    surface->content = content;
    int x = 0;
    int y = 0;
    place(*surface, frame, content, x, y);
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
    surface->wantVisible = visible;
    surface->unmappedByDisplay = false;
    surface->visibilitySerial = NextRequest(display_);
    if (surface->kind == SurfaceKind::Popup) {
        if (visible) {
            XMapRaised(display_, surface->window);
            grabPointer(*surface);
        } else {
            releasePointer(*surface);
            XUnmapWindow(display_, surface->window);
        }
    } else if (visible) {
        XMapRaised(display_, surface->window);
    } else {
        XWithdrawWindow(display_, surface->window, screen_);
    }
    XFlush(display_);
}

void X11Backend::handleConfigure(Surface& surface, const XConfigureEvent& configure) {
    // A manager's frame makes the event's position relative to the frame; ask where the
    // window really is on the screen.
    int x = configure.x;
    int y = configure.y;
    Window child = 0;
    if (!configure.send_event)
        XTranslateCoordinates(display_, surface.window, root_, 0, 0, &x, &y, &child);
    const Rect content{x, y, x + configure.width, y + configure.height};
    if (content == surface.content) return;
    surface.content = content;
    Event event;
    event.type = Event::Type::Configured;
    event.surface = surface.id;
    event.content = content;
    push(event);
}

void X11Backend::handleMapping(Surface& surface, const XEvent& xevent) {
    Event event;
    event.surface = surface.id;
    if (xevent.type == MapNotify) {
        if (surface.unmappedByDisplay && xevent.xmap.serial >= surface.visibilitySerial) {
            surface.unmappedByDisplay = false;
            event.type = Event::Type::Mapped;
            push(event);
        }
    } else if (surface.wantVisible && !surface.unmappedByDisplay &&
               xevent.xunmap.serial >= surface.visibilitySerial) {
        surface.unmappedByDisplay = true;
        event.type = Event::Type::Unmapped;
        push(event);
    }
}

}  // namespace platform
