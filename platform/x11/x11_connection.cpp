// The X11 backend's connection: opening the display, the event loop, and the dispatch of
// each X event to the part of the backend that handles it.
#include "x11_display.h"
#include "x11_libraries.h"

#include <X11/Xresource.h>
#include <poll.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <system_error>
#include <thread>

#include "pipe_signal.h"
#include "x11_backend.h"

namespace platform {

namespace {

// How long a window the server has not exposed may keep back what waits for its first
// frame.
constexpr auto unexposedPatience = std::chrono::seconds(1);

// How long the server may take to answer a new connection, as for a Wayland compositor.
constexpr auto connectWait = std::chrono::seconds(5);

int recordError(Display*, XErrorEvent* error) {
    lastX11Error = error->error_code;
    return 0;
}

// The connection is gone: nothing can be drawn or read any more, so the program ends
// at once instead of waiting for events that will never come.
int connectionLost(Display* display) {
    std::fprintf(stderr, "loQuarn: lost the connection to the X display \"%s\"\n",
                 DisplayString(display));
    _exit(1);
}

// The Xft.dpi resource desktops publish in the root window's RESOURCE_MANAGER for
// every program to draw at; 96 when there is none. Read from the server each time, as
// settings tools change it while programs run.
double resourceDpi(Display* display) {
    double dpi = 96;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, 0, 1 << 20,
                           False, XA_STRING, &type, &format, &count, &after, &data) != Success ||
        !data)
        return dpi;
    const std::string resources(reinterpret_cast<char*>(data), count);
    XFree(data);
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources.c_str());
    char* resourceType = nullptr;
    XrmValue value{};
    if (database != nullptr &&
        XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &resourceType, &value) &&
        value.addr != nullptr) {
        char* end = nullptr;
        double read = std::strtod(value.addr, &end);
        if (end != value.addr && read > 0) dpi = read;
    }
    if (database != nullptr) XrmDestroyDatabase(database);
    return dpi;
}

// XOpenDisplay waits for the server's first answer without a limit: a socket that takes
// the connection and never speaks would hold the program there for ever, saying nothing.
// While it waits, a watch on a thread of its own ends the program once the server has had
// its time, naming the display. The watch allocates nothing, so its thread costs no
// memory of its own, and it ends as soon as the server answers.
class ConnectionWatch {
  public:
    ConnectionWatch(const char* name, std::chrono::seconds limit)
        : message_(std::string("loQuarn: the X display \"") + name + "\" did not answer within " +
                   std::to_string(limit.count()) + " seconds\n") {
        try {
            thread_ = std::thread([this, limit] { watch(limit); });
        } catch (const std::system_error&) {
            // Without a thread the wait is not bounded, but the display still opens.
        }
    }
    ~ConnectionWatch() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            answered_ = true;
        }
        done_.notify_one();
        if (thread_.joinable()) thread_.join();
    }
    ConnectionWatch(const ConnectionWatch&) = delete;
    ConnectionWatch& operator=(const ConnectionWatch&) = delete;

  private:
    void watch(std::chrono::seconds limit) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (done_.wait_for(lock, limit, [this] { return answered_; })) return;
        (void)!write(STDERR_FILENO, message_.data(), message_.size());
        _exit(1);
    }

    const std::string message_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool answered_ = false;
    std::thread thread_;
};

}  // namespace

X11Backend::X11Backend(Display* display)
    : display_(display),
      scale_(chosenDeviceScale(scaleForDpi(resourceDpi(display)))),
      announcedScale_(scale_),
      screen_(DefaultScreen(display)),
      root_(RootWindow(display, screen_)),
      visual_(DefaultVisual(display, screen_)),
      depth_(DefaultDepth(display, screen_)) {
    XSetErrorHandler(recordError);
    XSetIOErrorHandler(connectionLost);

    // All in one round trip to the server.
    struct NamedAtom {
        const char* name;
        Atom* atom;
    };
    const NamedAtom atoms[] = {{"CLIPBOARD", &clipboard_},
                               {"UTF8_STRING", &utf8String_},
                               {"TARGETS", &targets_},
                               {"INCR", &incr_},
                               {"LOQUARN_SELECTION", &transfer_},
                               {"WM_PROTOCOLS", &wmProtocols_},
                               {"WM_DELETE_WINDOW", &wmDeleteWindow_},
                               {"_NET_WM_NAME", &netWmName_},
                               {"_NET_WM_ICON_NAME", &netWmIconName_},
                               {"_NET_WM_ICON", &netWmIcon_},
                               {"_NET_WM_PID", &netWmPid_},
                               {"_NET_WM_WINDOW_TYPE", &netWmWindowType_},
                               {"_NET_WM_WINDOW_TYPE_NORMAL", &windowTypeNormal_},
                               {"_NET_WM_WINDOW_TYPE_DIALOG", &windowTypeDialog_},
                               {"_NET_WM_WINDOW_TYPE_POPUP_MENU", &windowTypePopupMenu_},
                               {"_MOTIF_WM_HINTS", &motifWmHints_},
                               {"_NET_SUPPORTING_WM_CHECK", &netSupportingWmCheck_},
                               {"WM_STATE", &wmState_},
                               {"_NET_WM_STATE", &netWmState_},
                               {"_NET_WM_STATE_HIDDEN", &netWmStateHidden_},
                               {"_NET_WM_STATE_MAXIMIZED_VERT", &netWmStateMaximizedVert_},
                               {"_NET_WM_STATE_MAXIMIZED_HORZ", &netWmStateMaximizedHorz_},
                               {"_NET_WM_STATE_MODAL", &netWmStateModal_},
                               {"_NET_WM_STATE_SKIP_TASKBAR", &netWmStateSkipTaskbar_},
                               {"_NET_WM_MOVERESIZE", &netWmMoveResize_},
                               {"_NET_ACTIVE_WINDOW", &netActiveWindow_}};
    constexpr int atomCount = static_cast<int>(std::size(atoms));
    char* names[atomCount];
    Atom values[atomCount] = {};
    for (int i = 0; i < atomCount; ++i) names[i] = const_cast<char*>(atoms[i].name);
    XInternAtoms(display_, names, atomCount, False, values);
    for (int i = 0; i < atomCount; ++i) *atoms[i].atom = values[i];

    gc_ = XCreateGC(display_, root_, 0, nullptr);
    initPixelFormat();

    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    selectionWindow_ = XCreateWindow(display_, root_, -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                                     CopyFromParent, CWEventMask, &attributes);

    // The screen can change size (a root window resized by other means, or RandR, whose
    // query waits for the first frame), and the desktop's Xft.dpi with it or alone.
    XSelectInput(display_, root_, StructureNotifyMask | PropertyChangeMask);
    screenArea_ = {0, 0, DisplayWidth(display_, screen_), DisplayHeight(display_, screen_)};
}

void X11Backend::finishStartUp() {
    startUpFinished_ = true;
    int randrErrorBase = 0;
    const x11libraries::ScreenChanges* randr = x11libraries::screenChanges();
    if (randr && randr->queryExtension(display_, &randrEventBase_, &randrErrorBase))
        randr->selectInput(display_, root_, RRScreenChangeNotifyMask);
    else
        randrEventBase_ = -1;
    // A change before the watch began.
    readScreen();
    if (focusWindow_ != 0) openInputMethodNow();
}

X11Backend::~X11Backend() {
    while (!surfaces_.empty()) destroySurface(surfaces_.begin()->first);
    freeCursors();
    releaseKeyboardMap();
    if (inputMethod_) XCloseIM(inputMethod_);
    XDestroyWindow(display_, selectionWindow_);
    XFreeGC(display_, gc_);
    XCloseDisplay(display_);
}

Rect X11Backend::screen() const {
    return screenArea_;
}

// The events only say that something changed: the size is asked of the server itself, so
// a made-up event cannot claim a screen that is not there.
void X11Backend::readScreen() {
    Window root = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    if (!XGetGeometry(display_, root_, &root, &x, &y, &width, &height, &border, &depth)) return;
    const Rect area{0, 0, static_cast<int>(width), static_cast<int>(height)};
    if (area == screenArea_ || area.empty()) return;
    screenArea_ = area;
    Event event;
    event.type = Event::Type::ScreenChanged;
    event.area = area;
    push(event);
    keepWindowsOnScreen();
}

// The atom is made on the first look, after the first frame, and changes of the property
// are told from then on.
std::string X11Backend::accessibilityBusAddress() {
    if (atSpiBus_ == None) atSpiBus_ = XInternAtom(display_, "AT_SPI_BUS", False);
    const Atom property = atSpiBus_;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string address;
    if (XGetWindowProperty(display_, root_, property, 0, 1024, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        data != nullptr && format == 8)
        address.assign(reinterpret_cast<const char*>(data), count);
    if (data != nullptr) XFree(data);
    return address;
}

// A new Xft.dpi may ask for another device scale, which LOQUARN_SCALE fixes if set. The
// scale is the new one from the moment the core takes the event.
void X11Backend::readScale() {
    const DeviceScale scale = chosenDeviceScale(scaleForDpi(resourceDpi(display_)));
    if (scale == announcedScale_) return;
    announcedScale_ = scale;
    Event event;
    event.type = Event::Type::ScaleChanged;
    event.scale = scale;
    push(event);
}

// The core stretches every window's pixels to the new scale and presents them all: what
// the server loses as the windows grow is theirs to present again, not to repaint, or the
// result line would go.
void X11Backend::takeScale(DeviceScale scale) {
    for (auto& entry : surfaces_) {
        Surface& surface = entry.second;
        const Rect shown = surface.image ? Rect{0, 0, surface.image->width, surface.image->height}
                                         : surface.presented;
        releaseImage(surface);
        surface.presented = {0, 0, clampedInt(scale.edge(scale_.pixelAt(shown.right))),
                             clampedInt(scale.edge(scale_.pixelAt(shown.bottom)))};
    }
    scale_ = scale;
}

Surface* X11Backend::find(SurfaceId surface) {
    auto it = surfaces_.find(surface);
    return it == surfaces_.end() ? nullptr : &it->second;
}

Surface* X11Backend::findByWindow(Window window) {
    for (auto& entry : surfaces_)
        if (entry.second.window == window) return &entry.second;
    return nullptr;
}

Window X11Backend::windowOf(SurfaceId surface) const {
    auto it = surfaces_.find(surface);
    return it == surfaces_.end() ? 0 : it->second.window;
}

void X11Backend::beep() {
    XBell(display_, 0);
    XFlush(display_);
}

bool X11Backend::nextEvent(Event& event, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    for (;;) {
        if (!queue_.empty()) {
            event = std::move(queue_.front());
            queue_.pop_front();
            if (event.type == Event::Type::ScaleChanged) takeScale(event.scale);
            return true;
        }
        if (XPending(display_) > 0) {
            XEvent xevent;
            XNextEvent(display_, &xevent);
            handle(xevent);
            continue;
        }
        if (frameShown_ && !startUpFinished_) {
            finishStartUp();
            continue;
        }
        if (pointerGrab_ != 0 && !grabHeld_ && Clock::now() >= nextGrabTry_) {
            retryPointerGrab();
            continue;
        }
        int wait = -1;
        if (timeoutMs >= 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return false;
            wait = static_cast<int>(left.count()) + 1;
        }
        if (!frameShown_ && firstPresent_ != Clock::time_point{}) {
            const auto unseen = std::chrono::duration_cast<std::chrono::milliseconds>(
                firstPresent_ + unexposedPatience - Clock::now());
            if (unseen.count() <= 0) {
                // The core looks again, and does what waited for the frame.
                frameShown_ = true;
                return false;
            }
            wait = wait < 0 ? static_cast<int>(unseen.count()) + 1
                            : std::min(wait, static_cast<int>(unseen.count()) + 1);
        }
        if (pointerGrab_ != 0 && !grabHeld_) {
            const auto untilTry =
                std::chrono::duration_cast<std::chrono::milliseconds>(nextGrabTry_ - Clock::now());
            wait = wait < 0 ? static_cast<int>(untilTry.count()) + 1
                            : std::min(wait, static_cast<int>(untilTry.count()) + 1);
        }
        pollfd connection{ConnectionNumber(display_), POLLIN, 0};
        if (waitFor(&connection, 1, wait)) return false;
    }
}

bool X11Backend::admit(const XEvent& xevent) {
    switch (xevent.type) {
        case KeyPress:
        case KeyRelease: {
            // Keys that another client sends are not the user's. A keycode the server never
            // sends would reach the input method's lookups, which do not expect it; 0 is
            // the one Xlib itself uses for the text an input method commits.
            const unsigned keycode = xevent.xkey.keycode;
            if (xevent.xkey.send_event) return false;
            if (keycode != 0 && (keycode < static_cast<unsigned>(minKeycode_) ||
                                 keycode > static_cast<unsigned>(maxKeycode_)))
                return false;
            if (keycode == 0) return true;
            const bool repeat = xevent.type == KeyPress && keysDown_[keycode];
            keysDown_[keycode] = xevent.type == KeyPress;
            // While a paste waits, the repeats of a held key would only ask again.
            return !(repeat && waitingForSelection_);
        }
        case xFocusOut:
            // Keys released elsewhere send us no release.
            keysDown_.reset();
            return true;
        case DestroyNotify:
        case ReparentNotify:
            // Only the server's own word says whether a window is gone, or framed.
            return !xevent.xany.send_event;
        default:
            return true;
    }
}

void X11Backend::handle(XEvent& xevent) {
    if (!admit(xevent)) return;
    if (randrEventBase_ >= 0 && xevent.type == randrEventBase_ + RRScreenChangeNotify) {
        readScreen();
        return;
    }
    if (xevent.type == ConfigureNotify && xevent.xconfigure.window == root_) {
        readScreen();
        return;
    }
    if (xevent.type == PropertyNotify && xevent.xproperty.window == root_) {
        if (xevent.xproperty.atom == XA_RESOURCE_MANAGER) readScale();
        if (xevent.xproperty.atom == netSupportingWmCheck_) forgetWindowManager();
        if (xevent.xproperty.atom == atSpiBus_ && atSpiBus_ != None) {
            Event event;
            event.type = Event::Type::AccessibilityBusPublished;
            push(event);
        }
        return;
    }
    if (xevent.type == DestroyNotify && managerCheck_ != 0 &&
        xevent.xdestroywindow.window == managerCheck_) {
        forgetWindowManager();
        return;
    }
    openInputMethodOnFirstKey(xevent);
    if (XFilterEvent(&xevent, None)) return;
    switch (xevent.type) {
        case SelectionRequest:
            answerSelectionRequest(xevent.xselectionrequest);
            return;
        case SelectionClear:
            handleSelectionClear(xevent.xselectionclear);
            return;
        case SelectionNotify:
            if (xevent.xselection.requestor == selectionWindow_)
                handleLateSelectionAnswer(xevent.xselection);
            return;
        case MappingNotify:
            // Layout switches, and tools that borrow a key for a character, change the map.
            keyboardMapChanged(xevent.xmapping);
            return;
        default:
            break;
    }

    Surface* surface = findByWindow(xevent.xany.window);
    if (!surface) return;
    switch (xevent.type) {
        case KeyPress:
            handleKeyPress(*surface, xevent.xkey);
            break;
        case KeyRelease:
            handleKeyRelease(*surface, xevent.xkey);
            break;
        case ButtonPress:
        case ButtonRelease:
            handleButton(*surface, xevent.xbutton);
            break;
        case MotionNotify:
            handleMotion(*surface, xevent);
            break;
        case LeaveNotify:
            handleLeave(*surface, xevent.xcrossing);
            break;
        case xFocusIn:
        case xFocusOut:
            handleFocus(*surface, xevent.xfocus);
            break;
        case Expose:
            handleExpose(*surface, xevent.xexpose);
            break;
        case ConfigureNotify:
            handleConfigure(*surface, xevent.xconfigure);
            break;
        case ReparentNotify:
            if (xevent.xreparent.window == surface->window)
                surface->reparented = xevent.xreparent.parent != root_;
            break;
        case PropertyNotify:
            handleProperty(*surface, xevent.xproperty);
            break;
        case DestroyNotify:
            if (xevent.xdestroywindow.window == surface->window) handleDestroyed(*surface);
            break;
        case ClientMessage:
            if (xevent.xclient.message_type == wmProtocols_ && xevent.xclient.format == 32 &&
                static_cast<Atom>(xevent.xclient.data.l[0]) == wmDeleteWindow_) {
                Event event;
                event.type = Event::Type::Close;
                event.surface = surface->id;
                push(event);
            }
            break;
        default:
            break;
    }
}

std::unique_ptr<Backend> openX11Backend(std::string& error) {
    const char* name = XDisplayName(nullptr);
    Display* display = nullptr;
    {
        const ConnectionWatch watch(name, connectWait);
        // A socket that hangs up before Xlib has written its greeting must not end the
        // program with SIGPIPE: XOpenDisplay fails instead.
        const PipeSignalHeld held;
        display = XOpenDisplay(nullptr);
    }
    if (!display) {
        error = name && *name ? std::string("cannot open display \"") + name + "\""
                              : "cannot open display: DISPLAY is not set";
        return nullptr;
    }
    XVisualInfo wanted{};
    wanted.visualid = XVisualIDFromVisual(DefaultVisual(display, DefaultScreen(display)));
    int count = 0;
    XVisualInfo* info = XGetVisualInfo(display, VisualIDMask, &wanted, &count);
    const bool trueColour = info && count > 0 && info->c_class == TrueColor;
    if (info) XFree(info);
    if (!trueColour) {
        error = std::string("display \"") + DisplayString(display) +
                "\" has no true-colour default visual";
        XCloseDisplay(display);
        return nullptr;
    }
    return std::make_unique<X11Backend>(display);
}

unsigned long x11WindowOf(Backend& backend, SurfaceId surface) {
    auto* x11 = dynamic_cast<X11Backend*>(&backend);
    return x11 ? x11->windowOf(surface) : 0;
}

}  // namespace platform
