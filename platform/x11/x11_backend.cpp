/*
 * Shows the program's windows on an X display, turns X events into the core's events and exchanges
 * text through the clipboard and the primary selection. openX11Backend connects, checks the
 * default visual and hands the connection to an X11Backend, which closes it in its destructor.
 * Input flows from Xlib through nextEvent and handle into queue_, from which nextEvent gives the
 * core one event at a time. Drawing flows the other way: present copies pixels into an image kept
 * for each surface and sends it to the server, and handleExpose sends parts of that image again.
 * Reading a selection waits for another program's answer while other events still go through
 * handle, so the queue can grow during that call.
 */
#include "x11_backend.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "x11_keys.h"

// Xlib's event type macros FocusIn and FocusOut would hide the backend's event names.
constexpr int xFocusIn = FocusIn;
constexpr int xFocusOut = FocusOut;
#undef FocusIn
#undef FocusOut

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// How long a paste waits for the owner of a selection to answer.
constexpr auto selectionWait = std::chrono::seconds(1);

// Bits of _MOTIF_WM_HINTS, as the Motif window manager defined them.
enum MotifHints : unsigned long {
    // The first two values go in the flags word and say which of the following words count. The
    // function bits belong to the second word and the decoration bits to the third, so the same
    // number means different things by position: 2 is motifDecorations, motifFunctionResize and
    // motifDecorBorder.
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

// Protocol errors are expected (a requestor window gone before we answer, MIT-SHM
// refused) and must not end the program the way Xlib's default handler does.
int lastErrorCode = 0;

// Xlib gives its error handler no user data, so the code is kept in a global. Errors arrive some
// time after the request that caused them: the value tells something about a request only if it
// was set to 0 before it and XSync was called after it, as allocateImage does. Xlib ignores the
// returned value.
int recordError(Display*, XErrorEvent* error) {
    lastErrorCode = error->error_code;
    return 0;
}

// The connection is gone: nothing can be drawn or read any more, so the program ends
// at once instead of waiting for events that will never come.
int connectionLost(Display* display) {
    // _exit runs no destructors and no exit handlers, so ~X11Backend cannot make Xlib calls on the
    // dead connection. Xlib would end the process by itself if this handler returned.
    std::fprintf(stderr, "loQuarn: lost the connection to the X display \"%s\"\n",
                 DisplayString(display));
    _exit(1);
}

// Judges by the display's name alone: ":0" and "unix:0" are local, while "localhost:10.0", the
// kind of name ssh forwarding sets, is not. A wrong "no" only costs speed, since pixels then
// travel over the connection.
bool isLocalDisplay(const char* name) {
    return name[0] == ':' || std::strncmp(name, "unix:", 5) == 0;
}

// Answers for the LC_CTYPE locale in force at the moment of the call, so openInputMethod asks
// again after each change of locale. The comparison is exact and knows two spellings.
bool codesetIsUtf8() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// What the backend remembers about one window. It is built in createSurface and copied into
// surfaces_ before any image or input context exists; from then on the stored copy owns both, and
// destroySurface must release them before the entry is erased.
struct Surface {
    SurfaceId id = 0;
    SurfaceKind kind = SurfaceKind::Main;
    Window window = 0;
    XIC inputContext = nullptr;
    Rect content;
    bool resizable = false;
    bool maximizable = false;
    bool minimizable = false;
    // Whether the core wants the surface shown, and whether the display took it away
    // (iconified) while the core still wanted it shown.
    bool wantVisible = false;
    // Set by an UnmapNotify the core did not ask for and cleared by the next MapNotify or by
    // setVisible. It pairs the Unmapped and Mapped events, so the core gets no Mapped event for a
    // window it has just shown itself.
    bool unmappedByDisplay = false;
    // The request that last showed or hid the surface: map events from before it
    // answer an older wish and are not news.
    unsigned long visibilitySerial = 0;
    // The last presented pixels, in the server's format, so exposures are repaired
    // without the core.
    XImage* image = nullptr;
    // Xlib's shared image keeps a pointer to this structure, so a Surface must not move in memory
    // once it has an image. std::map gives that guarantee; a vector of surfaces would not.
    XShmSegmentInfo shm{};
    bool usesShm = false;
};

struct ChannelFormat {
    int shift = 0;
    int bits = 0;
};

// Finds where a colour channel sits in a pixel by counting the zero bits below the mask and then
// the run of ones. For 0xF800 the result is shift 11 and bits 5. An empty mask returns early
// because the first loop would never meet a set bit.
ChannelFormat channelOf(unsigned long mask) {
    ChannelFormat format;
    if (mask == 0) return format;
    while (!(mask & 1)) {
        mask >>= 1;
        ++format.shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++format.bits;
    }
    return format;
}

// Fits an 8-bit value to the channel's width, then moves it into place. With 5 bits at shift 11,
// 255 becomes 255 >> 3 = 31 and then 31 << 11 = 0xF800. A 10-bit channel shifts up instead: 255 <<
// 2 = 1020.
unsigned long scaleChannel(uint32_t value, const ChannelFormat& format) {
    const unsigned long scaled =
        format.bits >= 8 ? value << (format.bits - 8) : value >> (8 - format.bits);
    return scaled << format.shift;
}

// One connection to the server with its surfaces. The calls share queue_, surfaces_ and the
// selection state without locks, so they belong on one thread. Methods that take a SurfaceId look
// it up first and do nothing for an unknown one.
class X11Backend : public Backend {
  public:
    explicit X11Backend(Display* display);
    ~X11Backend() override;

    const char* name() const override { return "x11"; }
    Rect screen() const override;
    SurfaceId createSurface(const SurfaceSettings& settings) override;
    void destroySurface(SurfaceId surface) override;
    void setTitle(SurfaceId surface, const std::string& title) override;
    void setIcon(SurfaceId surface, const IconImage* icon) override;
    void setGeometry(SurfaceId surface, const Rect& frame, const Rect& content) override;
    void setMaximizable(SurfaceId surface, bool maximizable) override;
    void setVisible(SurfaceId surface, bool visible) override;
    void present(SurfaceId surface, const Pixmap& pixels, const std::vector<Rect>& dirty) override;
    bool nextEvent(Event& event, int timeoutMs) override;
    void beep() override;
    void setSelectionText(Selection which, const std::string& text) override;
    bool selectionText(Selection which, std::string& text) override;

    Window windowOf(SurfaceId surface) const;

  private:
    Atom atom(const char* name) { return XInternAtom(display_, name, False); }
    Surface* find(SurfaceId surface);
    Surface* findByWindow(Window window);
    bool windowManagerRunning();
    void place(const Surface& surface, const Rect& frame, const Rect& content, int& x, int& y);
    void setSizeHints(const Surface& surface, int x, int y);
    void setMotifHints(const Surface& surface);
    void setUtf8Property(Window window, Atom property, const std::string& utf8);
    void openInputMethod();
    void openInputMethodOnFirstUse(XEvent& event);
    static void inputMethodDestroyed(XIM method, XPointer client, XPointer call);
    void createInputContext(Surface& surface);

    void releaseImage(Surface& surface);
    bool allocateImage(Surface& surface, int width, int height);
    void copyPixels(XImage* image, const Pixmap& pixels, const Rect& area);
    void putImage(Surface& surface, const Rect& area);

    void handle(XEvent& event);
    void handleKeyPress(Surface& surface, XKeyEvent& key);
    void handleExpose(Surface& surface, const XExposeEvent& expose);
    void handleConfigure(Surface& surface, const XConfigureEvent& configure);
    unsigned modifiersOf(unsigned state) const;
    void push(Event event) { queue_.push_back(std::move(event)); }

    // Also used by casting 0 and 1 to Selection while searching owns_ and ownedText_, so the
    // enum's two values must stay 0 and 1.
    Atom selectionAtom(Selection which) {
        return which == Selection::Clipboard ? clipboard_ : XA_PRIMARY;
    }
    void answerSelectionRequest(const XSelectionRequestEvent& request);
    bool waitForEvent(Clock::time_point deadline, const std::function<bool(const XEvent&)>& wanted,
                      XEvent& found);
    bool readSelectionProperty(Atom type, std::string& data, Clock::time_point deadline);

    Display* display_;
    int screen_;
    Window root_;
    Visual* visual_;
    int depth_;
    GC gc_;
    bool shmAvailable_ = false;
    bool fastPixels_ = false;
    ChannelFormat red_, green_, blue_;
    // Stays Mod1Mask when the server's modifier map lists the left Alt key under no modifier.
    unsigned altMask_ = Mod1Mask;
    XIM inputMethod_ = nullptr;
    bool inputMethodOpened_ = false;
    XIMStyle inputStyle_ = 0;
    Window selectionWindow_;
    // Server time of the latest key, button or motion event. Selection requests carry it so the
    // server can put rival claims in order; until the first input it is CurrentTime, which the
    // server reads as "now".
    Time lastTime_ = CurrentTime;
    // The open menu that holds the pointer, if any.
    Window pointerGrab_ = 0;
    // Text is kept as the core gave it, in Windows-1252, and converted for each request. Both
    // arrays are indexed by the Selection value, and an entry holds text only while the backend
    // owns that selection.
    std::string ownedText_[2];
    bool owns_[2] = {false, false};

    Atom clipboard_, utf8String_, targets_, incr_, transfer_;
    Atom wmProtocols_, wmDeleteWindow_, netWmName_, netWmIconName_, netWmIcon_, netWmPid_;
    Atom netWmWindowType_, motifWmHints_, netSupportingWmCheck_;

    // Numbering starts at 1 because owner 0 in SurfaceSettings means that there is no owner.
    SurfaceId nextId_ = 1;
    std::map<SurfaceId, Surface> surfaces_;
    std::deque<Event> queue_;
};

X11Backend::X11Backend(Display* display)
    : display_(display),
      screen_(DefaultScreen(display)),
      root_(RootWindow(display, screen_)),
      visual_(DefaultVisual(display, screen_)),
      depth_(DefaultDepth(display, screen_)) {
    // Both handlers are process-wide in Xlib, not tied to this connection. They are set before the
    // first request, so that errors from the calls below are already recorded instead of ending
    // the program.
    XSetErrorHandler(recordError);
    XSetIOErrorHandler(connectionLost);

    clipboard_ = atom("CLIPBOARD");
    utf8String_ = atom("UTF8_STRING");
    targets_ = atom("TARGETS");
    incr_ = atom("INCR");
    transfer_ = atom("LOQUARN_SELECTION");
    wmProtocols_ = atom("WM_PROTOCOLS");
    wmDeleteWindow_ = atom("WM_DELETE_WINDOW");
    netWmName_ = atom("_NET_WM_NAME");
    netWmIconName_ = atom("_NET_WM_ICON_NAME");
    netWmIcon_ = atom("_NET_WM_ICON");
    netWmPid_ = atom("_NET_WM_PID");
    netWmWindowType_ = atom("_NET_WM_WINDOW_TYPE");
    motifWmHints_ = atom("_MOTIF_WM_HINTS");
    netSupportingWmCheck_ = atom("_NET_SUPPORTING_WM_CHECK");

    gc_ = XCreateGC(display_, root_, 0, nullptr);

    red_ = channelOf(visual_->red_mask);
    green_ = channelOf(visual_->green_mask);
    blue_ = channelOf(visual_->blue_mask);
    const uint32_t probe = 1;
    const bool hostLsbFirst = *reinterpret_cast<const unsigned char*>(&probe) == 1;
    // A Pixel holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. When the visual
    // uses the same places and the server's byte order is the host's, copyPixels can copy rows as
    // they are instead of converting pixel by pixel.
    fastPixels_ = visual_->red_mask == 0xFF0000 && visual_->green_mask == 0xFF00 &&
                  visual_->blue_mask == 0xFF &&
                  (ImageByteOrder(display_) == LSBFirst) == hostLsbFirst;

    // The segment is attached by the server, so it must run on this machine.
    shmAvailable_ = XShmQueryExtension(display_) && isLocalDisplay(DisplayString(display_));

    // Key repeat then comes as repeated presses without releases, as on Windows.
    Bool detectable = False;
    XkbSetDetectableAutoRepeat(display_, True, &detectable);

    // Alt is whichever modifier the server's map gives to the Alt keys.
    if (XModifierKeymap* map = XGetModifierMapping(display_)) {
        // Zero means that no key gives Alt_L. The search is then skipped, because unused slots in
        // the modifier map are also 0 and would match.
        const KeyCode alt = XKeysymToKeycode(display_, XK_Alt_L);
        // Rows 0 to 2 of the map are Shift, Lock and Control, so the search starts at Mod1. A
        // match in row 3 gives 1 << 3 = 8, which is Mod1Mask. If the key stands in several rows,
        // the last one wins.
        for (int modifier = 3; modifier < 8 && alt; ++modifier)
            for (int k = 0; k < map->max_keypermod; ++k)
                if (map->modifiermap[modifier * map->max_keypermod + k] == alt)
                    altMask_ = 1u << modifier;
        XFreeModifiermap(map);
    }

    // A window that is never mapped stands for the program as owner and requestor of selections,
    // so these do not depend on a surface being open. It asks for property changes because long
    // texts arrive as a series of new property values, which readSelectionProperty waits for.
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    selectionWindow_ = XCreateWindow(display_, root_, -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                                     CopyFromParent, CWEventMask, &attributes);
}

// The order matters: surfaces go first, as their input contexts belong to the input method and
// their images and windows to the connection, and the connection closes last. The loop ends
// because destroySurface erases the entry it is given.
X11Backend::~X11Backend() {
    while (!surfaces_.empty()) destroySurface(surfaces_.begin()->first);
    if (inputMethod_) XCloseIM(inputMethod_);
    XDestroyWindow(display_, selectionWindow_);
    XFreeGC(display_, gc_);
    XCloseDisplay(display_);
}

// Layouts, dead keys and input method servers work through an input method. Its
// locale must be able to name every character, so a UTF-8 locale is chosen while it
// opens; the program's own locale is put back afterwards.
void X11Backend::openInputMethod() {
    // The name is copied because later setlocale calls may overwrite the string that setlocale
    // returned.
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    if (!codesetIsUtf8()) {
        // The user's own locale is tried first, as it selects their Compose table. C.UTF-8 is the
        // fallback when that locale cannot be set or has another codeset.
        if (!std::setlocale(LC_CTYPE, "") || !codesetIsUtf8()) std::setlocale(LC_CTYPE, "C.UTF-8");
    }
    if (XSupportsLocale()) {
        XSetLocaleModifiers("");
        inputMethod_ = XOpenIM(display_, nullptr, nullptr, nullptr);
        if (!inputMethod_) {
            // The first attempt follows the user's XMODIFIERS setting, which may name an input
            // method server that is not running. "@im=none" then asks for Xlib's built-in method,
            // which still handles dead keys and Compose.
            XSetLocaleModifiers("@im=none");
            inputMethod_ = XOpenIM(display_, nullptr, nullptr, nullptr);
        }
    }
    std::setlocale(LC_CTYPE, saved.c_str());
    if (!inputMethod_) return;

    XIMStyles* styles = nullptr;
    if (XGetIMValues(inputMethod_, XNQueryInputStyle, &styles, nullptr) == nullptr && styles) {
        // Both accepted styles leave the program nothing to draw while text is being composed.
        // XIMPreeditNothing is preferred wherever it stands in the list: after None it replaces
        // it, and before None it stays, because None is taken only while inputStyle_ is still 0.
        for (int i = 0; i < styles->count_styles; ++i) {
            const XIMStyle style = styles->supported_styles[i];
            if (style == (XIMPreeditNothing | XIMStatusNothing))
                inputStyle_ = style;
            else if (style == (XIMPreeditNone | XIMStatusNone) && inputStyle_ == 0)
                inputStyle_ = style;
        }
        XFree(styles);
    }
    // Without a usable style no context could be created, so the method is closed and inputMethod_
    // becomes null, which createInputContext and the destructor test.
    if (inputStyle_ == 0) {
        XCloseIM(inputMethod_);
        inputMethod_ = nullptr;
        return;
    }
    // The callback gets this object's address back as its client data, so the backend must stay
    // where it is while the input method is open.
    XIMCallback destroyed{reinterpret_cast<XPointer>(this), inputMethodDestroyed};
    XSetIMValues(inputMethod_, XNDestroyCallback, &destroyed, nullptr);
}

// Opening the input method reads the locale's whole Compose table, which costs more than
// the rest of the start-up: it waits for the first keyboard focus or key, before the
// event is filtered, so the window shows that much sooner.
void X11Backend::openInputMethodOnFirstUse(XEvent& event) {
    if (inputMethodOpened_ ||
        (event.type != KeyPress && event.type != KeyRelease && event.type != xFocusIn))
        return;
    // Set before the attempt, so a failed opening is not repeated at each key press.
    inputMethodOpened_ = true;
    openInputMethod();
    for (auto& entry : surfaces_)
        if (entry.second.kind != SurfaceKind::Popup) createInputContext(entry.second);
    // A key arrives only where the keyboard focus is, which the context did not see come.
    Surface* surface = findByWindow(event.xany.window);
    // For a FocusIn, handle sets the focus itself a moment later, now that the context exists.
    if (surface && surface->inputContext && event.type != xFocusIn)
        XSetICFocus(surface->inputContext);
}

// An input method server that quits takes its contexts with it; keys then go
// through plain XLookupString.
void X11Backend::inputMethodDestroyed(XIM, XPointer client, XPointer) {
    // The contexts are already gone on the Xlib side, so the pointers are only cleared here:
    // passing one to XDestroyIC or Xutf8LookupString afterwards would use freed memory.
    auto* self = reinterpret_cast<X11Backend*>(client);
    self->inputMethod_ = nullptr;
    for (auto& entry : self->surfaces_) entry.second.inputContext = nullptr;
}

// Leaves inputContext null when there is no input method or the context cannot be made;
// handleKeyPress then takes its XLookupString path.
void X11Backend::createInputContext(Surface& surface) {
    if (!inputMethod_) return;
    surface.inputContext = XCreateIC(inputMethod_, XNInputStyle, inputStyle_, XNClientWindow,
                                     surface.window, XNFocusWindow, surface.window, nullptr);
    if (!surface.inputContext) return;
    // The input method may need events that the window did not ask for. XSelectInput replaces the
    // whole mask, so the present one is read back and combined with the new bits; passing
    // filterMask alone would stop exposures and mouse events.
    long filterMask = 0;
    XGetICValues(surface.inputContext, XNFilterEvents, &filterMask, nullptr);
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, surface.window, &attributes);
    XSelectInput(display_, surface.window, attributes.your_event_mask | filterMask);
}

Rect X11Backend::screen() const {
    return {0, 0, DisplayWidth(display_, screen_), DisplayHeight(display_, screen_)};
}

Surface* X11Backend::find(SurfaceId surface) {
    auto it = surfaces_.find(surface);
    return it == surfaces_.end() ? nullptr : &it->second;
}

// A linear search is enough for a handful of windows. Events of selectionWindow_ find no surface
// here, and handle drops them at that point.
Surface* X11Backend::findByWindow(Window window) {
    for (auto& entry : surfaces_)
        if (entry.second.window == window) return &entry.second;
    return nullptr;
}

Window X11Backend::windowOf(SurfaceId surface) const {
    auto it = surfaces_.find(surface);
    return it == surfaces_.end() ? 0 : it->second.window;
}

// A manager names a check window on the root, and that window must name itself in the same
// property. The second look rejects a property left behind by a manager that has ended: its window
// is gone, the request fails and found stays 0. The answer is not cached, so a manager started
// later is noticed at the next placement.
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
            // Format 32 data comes back as an array of long, the size of a Window on the client
            // side, so the first element can be read directly.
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
    // Popups are override-redirect windows without a frame, so they go to the content position
    // whether or not a manager runs. Testing the kind first also spares them the round trips to
    // the server.
    if (surface.kind != SurfaceKind::Popup && windowManagerRunning()) {
        x = frame.left;
        y = frame.top;
    } else {
        x = content.left;
        y = content.top;
    }
}

// Describes position and size to the window manager; the move itself is XCreateWindow's or
// XMoveResizeWindow's work. Sizes are raised to at least 1 as in those calls, since X refuses a
// window of zero width or height.
void X11Backend::setSizeHints(const Surface& surface, int x, int y) {
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = USPosition | PPosition | USSize | PSize | PWinGravity;
    hints->x = x;
    hints->y = y;
    hints->width = std::max(1, surface.content.width());
    hints->height = std::max(1, surface.content.height());
    hints->win_gravity = NorthWestGravity;
    // Equal minimum and maximum sizes are how a manager learns that the window is fixed. A 300 by
    // 200 dialog gets 300 by 200 for both.
    if (!surface.resizable) {
        hints->flags |= PMinSize | PMaxSize;
        hints->min_width = hints->max_width = hints->width;
        hints->min_height = hints->max_height = hints->height;
    }
    XSetWMNormalHints(display_, surface.window, hints);
    XFree(hints);
}

// Builds the whole property from the surface's flags, so a changed flag needs only another call.
// For a window that can be resized but neither minimized nor maximized, functions is 4 + 32 + 2 =
// 38 and decorations is 2 + 8 + 16 + 4 = 30.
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
    // Only main windows may be resized, maximized or minimized, whatever the settings say for
    // dialogs and popups.
    surface.resizable = settings.resizable && settings.kind == SurfaceKind::Main;
    surface.maximizable = settings.maximizable && settings.kind == SurfaceKind::Main;
    surface.minimizable = settings.minimizable && settings.kind == SurfaceKind::Main;

    int x = 0;
    int y = 0;
    place(surface, settings.frame, settings.content, x, y);

    XSetWindowAttributes attributes{};
    unsigned long mask = CWBackPixmap | CWBorderPixel | CWBitGravity | CWEventMask;
    // With no background the server does not clear exposed areas before the repaint, which avoids
    // a flash of plain colour.
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;
    // Growing keeps the old pixels in place; only the new strips are exposed.
    attributes.bit_gravity = NorthWestGravity;
    attributes.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask |
                            ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            FocusChangeMask;
    // Menus bypass the window manager, which would otherwise frame them or move them. That is why
    // the manager's hints and the close protocol further down are left out for popups.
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

    // Format 32 data must be passed as long even for a smaller type; a pid_t would be read past
    // its end where long has 64 bits.
    long pid = static_cast<long>(getpid());
    XChangeProperty(display_, surface.window, netWmPid_, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    // The buffer is zeroed and one byte is held back from gethostname, so the name ends in a zero
    // even if it was cut. Managers need the machine's name beside the process number, since a pid
    // means something only on its own host.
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
        // Announcing WM_DELETE_WINDOW makes the close button send a message, which handle turns
        // into a Close event. Without it a manager may simply cut the program's connection.
        XSetWMProtocols(display_, surface.window, &wmDeleteWindow_, 1);
        setSizeHints(surface, x, y);
        setMotifHints(surface);
    }
    if (settings.owner != 0) {
        if (const Surface* owner = find(settings.owner))
            XSetTransientForHint(display_, surface.window, owner->window);
    }

    const SurfaceId id = surface.id;
    // The surface must be stored before setTitle, which finds it by id, and before
    // createInputContext, which has to write the context into the stored copy rather than the
    // local one.
    Surface& stored = surfaces_[id] = surface;
    setTitle(id, settings.title);
    // Until the input method has been opened there is nothing to attach to;
    // openInputMethodOnFirstUse later creates contexts for the windows that exist by then.
    if (settings.kind != SurfaceKind::Popup && inputMethodOpened_) createInputContext(stored);
    return id;
}

// Releases what the surface owns, then the window, then the entry. The surface pointer is invalid
// after the erase, so the code below it uses the id.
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
    // Events already queued for this id are removed, so the core never receives one for a surface
    // it has destroyed. Those still on their way from the server are dropped in handle, where the
    // window is no longer found.
    for (auto it = queue_.begin(); it != queue_.end();)
        it = it->surface == id ? queue_.erase(it) : it + 1;
}

// Titles come in Windows-1252. A euro sign, byte 0x80 there, does not exist in Latin-1, so such a
// title is written to the older properties as UTF-8 too.
void X11Backend::setTitle(SurfaceId id, const std::string& title) {
    Surface* surface = find(id);
    if (!surface) return;
    const std::string utf8 = x11::utf8FromWindows1252(title);
    // WM_NAME is Latin-1 when the title allows it; UTF-8 otherwise, which managers read.
    std::string latin1;
    for (Atom property : {XA_WM_NAME, XA_WM_ICON_NAME}) {
        if (x11::latin1FromWindows1252(title, latin1))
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
        // The property is a list of items: width, height, then one per pixel. Each is widened to
        // long as format 32 demands, so a 16 by 16 icon with 256 pixels makes 258 items.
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
    // Stored before the request, so when the server reports this same rectangle, handleConfigure
    // sees no difference and the core is not told of its own change.
    surface->content = content;
    int x = 0;
    int y = 0;
    place(*surface, frame, content, x, y);
    // The hints go ahead of the resize: a window of fixed size still carries its old minimum and
    // maximum, and a manager could hold it to them.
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
    // Taken before the map or unmap requests below, so events those cause carry this serial or a
    // later one. If a hide was request 100 and a new show starts at 110, the late UnmapNotify with
    // serial 100 is below 110, and handle does not mistake it for an iconified window.
    surface->visibilitySerial = NextRequest(display_);
    if (surface->kind == SurfaceKind::Popup) {
        if (visible) {
            XMapRaised(display_, surface->window);
            // An open menu holds the mouse, as a captured window does on Windows: clicks
            // outside the program then reach the menu, which closes, instead of leaving it
            // open above other programs. Clicks on our own windows still go to them.
            XGrabPointer(display_, surface->window, True,
                         ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                         GrabModeAsync, None, None, CurrentTime);
            pointerGrab_ = surface->window;
        } else {
            // Only the menu that took the pointer last gives it back. Hiding an older menu while a
            // newer one holds the grab leaves that grab alone.
            if (pointerGrab_ == surface->window) {
                XUngrabPointer(display_, CurrentTime);
                pointerGrab_ = 0;
            }
            XUnmapWindow(display_, surface->window);
        }
    } else if (visible) {
        XMapRaised(display_, surface->window);
    } else {
        // Withdrawing also sends the manager a synthetic unmap notice. A plain unmap would go
        // unnoticed for an iconified window, which is unmapped already, and its icon could remain.
        XWithdrawWindow(display_, surface->window, screen_);
    }
    XFlush(display_);
}

// The server must let go of the segment before this side does, and XSync waits until it has.
// Clearing data then keeps XDestroyImage from being left with a pointer into unmapped memory. In
// the other case XDestroyImage frees the pixels that allocateImage took from malloc. Does nothing
// for a surface without an image.
void X11Backend::releaseImage(Surface& surface) {
    if (!surface.image) return;
    if (surface.usesShm) {
        XShmDetach(display_, &surface.shm);
        XSync(display_, False);
        shmdt(surface.shm.shmaddr);
        surface.image->data = nullptr;
    }
    XDestroyImage(surface.image);
    surface.image = nullptr;
    surface.usesShm = false;
}

// Gives the surface an image of the new size, in shared memory if possible and in ordinary memory
// otherwise. The old image is released first, so after a false return the surface has none, and
// the next present tries again.
bool X11Backend::allocateImage(Surface& surface, int width, int height) {
    releaseImage(surface);
    if (shmAvailable_) {
        XImage* image = XShmCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap,
                                        nullptr, &surface.shm, static_cast<unsigned>(width),
                                        static_cast<unsigned>(height));
        if (image) {
            // The size uses bytes_per_line, which includes the server's row padding and can exceed
            // the width times the pixel size. Mode 0600 limits the segment to the same user.
            surface.shm.shmid = shmget(
                IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
            void* address = surface.shm.shmid >= 0 ? shmat(surface.shm.shmid, nullptr, 0)
                                                   : reinterpret_cast<void*>(-1);
            if (address != reinterpret_cast<void*>(-1)) {
                surface.shm.shmaddr = image->data = static_cast<char*>(address);
                surface.shm.readOnly = False;
                // XShmAttach reports a refusal only as a later protocol error. The code is
                // cleared, the request sent and XSync waits for the outcome, so the test of
                // lastErrorCode below speaks of this request.
                lastErrorCode = 0;
                XShmAttach(display_, &surface.shm);
                XSync(display_, False);
                // Once both sides are attached the segment goes away with the last of them.
                shmctl(surface.shm.shmid, IPC_RMID, nullptr);
                if (lastErrorCode == 0) {
                    surface.image = image;
                    surface.usesShm = true;
                    return true;
                }
                shmdt(address);
            } else if (surface.shm.shmid >= 0) {
                shmctl(surface.shm.shmid, IPC_RMID, nullptr);
            }
            image->data = nullptr;
            XDestroyImage(image);
        }
        // The server could not attach our memory (another machine or namespace).
        shmAvailable_ = false;
    }
    XImage* image =
        XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                     static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (!image) return false;
    // The memory must come from malloc because XDestroyImage releases it with the image.
    image->data =
        static_cast<char*>(std::malloc(static_cast<size_t>(image->bytes_per_line) * height));
    if (!image->data) {
        XDestroyImage(image);
        return false;
    }
    surface.image = image;
    return true;
}

// Converts one rectangle from the core's pixels to the server's format, at the same coordinates in
// both. The area must lie inside the pixmap and the image, as nothing is checked here; present
// clips it beforehand.
void X11Backend::copyPixels(XImage* image, const Pixmap& pixels, const Rect& area) {
    for (int y = area.top; y < area.bottom; ++y) {
        // Rows lie one after another: with a width of 100, the pixel at x 10 in row 2 is element
        // 210. The image's rows may be padded, so its offset is counted with bytes_per_line and
        // each row is copied separately.
        const Pixel* source = &pixels.pixels[static_cast<size_t>(y) * pixels.width + area.left];
        if (fastPixels_) {
            std::memcpy(image->data + static_cast<size_t>(y) * image->bytes_per_line +
                            static_cast<size_t>(area.left) * 4,
                        source, static_cast<size_t>(area.width()) * 4);
            continue;
        }
        for (int x = area.left; x < area.right; ++x) {
            const Pixel p = *source++;
            XPutPixel(image, x, y,
                      scaleChannel((p >> 16) & 0xFF, red_) | scaleChannel((p >> 8) & 0xFF, green_) |
                          scaleChannel(p & 0xFF, blue_));
        }
    }
}

// Source and destination use the same coordinates, because the image mirrors the window from its
// top-left corner. The shared path asks for no completion event; present waits with XSync instead.
void X11Backend::putImage(Surface& surface, const Rect& area) {
    if (surface.usesShm)
        XShmPutImage(display_, surface.window, gc_, surface.image, area.left, area.top, area.left,
                     area.top, static_cast<unsigned>(area.width()),
                     static_cast<unsigned>(area.height()), False);
    else
        XPutImage(display_, surface.window, gc_, surface.image, area.left, area.top, area.left,
                  area.top, static_cast<unsigned>(area.width()),
                  static_cast<unsigned>(area.height()));
}

void X11Backend::present(SurfaceId id, const Pixmap& pixels, const std::vector<Rect>& dirty) {
    Surface* surface = find(id);
    if (!surface || pixels.width <= 0 || pixels.height <= 0) return;
    // A new image is filled completely, even where dirty covers less, because handleExpose later
    // repairs the window from any part of it. With an unchanged size only the dirty areas are
    // copied.
    if (!surface->image || surface->image->width != pixels.width ||
        surface->image->height != pixels.height) {
        if (!allocateImage(*surface, pixels.width, pixels.height)) return;
        copyPixels(surface->image, pixels, pixels.bounds());
    } else {
        for (const Rect& area : dirty)
            copyPixels(surface->image, pixels, area.intersect(pixels.bounds()));
    }
    for (const Rect& area : dirty) {
        const Rect clipped = area.intersect(pixels.bounds());
        if (!clipped.empty()) putImage(*surface, clipped);
    }
    // Shared memory may be written again only once the server has read it.
    if (surface->usesShm)
        XSync(display_, False);
    else
        XFlush(display_);
}

void X11Backend::beep() {
    XBell(display_, 0);
    XFlush(display_);
}

// X reports the modifiers as they were just before the event. Pressing Shift alone therefore gives
// a KeyDown without ShiftKey, and releasing it a KeyUp that still has it.
unsigned X11Backend::modifiersOf(unsigned state) const {
    unsigned modifiers = 0;
    if (state & ShiftMask) modifiers |= ShiftKey;
    if (state & ControlMask) modifiers |= ControlKey;
    if (state & altMask_) modifiers |= AltKey;
    return modifiers;
}

// Returns the oldest queued event, or reads from the server until one appears or time runs out. A
// negative timeout waits without limit; 0 handles what has already arrived and returns false if
// nothing came of it. One X event can yield no events or several, hence the return to the top of
// the loop after each.
bool X11Backend::nextEvent(Event& event, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    for (;;) {
        if (!queue_.empty()) {
            event = std::move(queue_.front());
            queue_.pop_front();
            return true;
        }
        // Must come before poll: Xlib may have read events into its own queue already, and poll
        // would sleep because the socket is empty. XPending also sends requests that are still
        // buffered.
        if (XPending(display_) > 0) {
            XEvent xevent;
            XNextEvent(display_, &xevent);
            handle(xevent);
            continue;
        }
        int wait = -1;
        if (timeoutMs >= 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return false;
            // The cast drops fractions of a millisecond. With 7.6 ms left it gives 7, and the
            // added 1 keeps poll from waking just short of the deadline.
            wait = static_cast<int>(left.count()) + 1;
        }
        pollfd connection{ConnectionNumber(display_), POLLIN, 0};
        poll(&connection, 1, wait);
    }
}

void X11Backend::handle(XEvent& xevent) {
    openInputMethodOnFirstUse(xevent);
    // A true result means that the input method has taken the event, for instance the first key of
    // a Compose sequence, and the core must not see it.
    if (XFilterEvent(&xevent, None)) return;
    switch (xevent.type) {
        case SelectionRequest:
            answerSelectionRequest(xevent.xselectionrequest);
            return;
        case MappingNotify:
            // Layout switches, and tools that borrow a key for a character, change the map.
            XRefreshKeyboardMapping(&xevent.xmapping);
            return;
        // Another program has taken the selection, so the stored text is dropped and later reads
        // ask the new owner.
        case SelectionClear:
            for (int i = 0; i < 2; ++i)
                if (xevent.xselectionclear.selection == selectionAtom(static_cast<Selection>(i))) {
                    owns_[i] = false;
                    ownedText_[i].clear();
                }
            return;
        default:
            break;
    }

    Surface* surface = findByWindow(xevent.xany.window);
    if (!surface) return;
    Event event;
    event.surface = surface->id;
    switch (xevent.type) {
        case KeyPress:
            lastTime_ = xevent.xkey.time;
            handleKeyPress(*surface, xevent.xkey);
            break;
        case KeyRelease: {
            lastTime_ = xevent.xkey.time;
            KeySym keysym = NoSymbol;
            char ignored[16];
            // Xutf8LookupString is defined for key presses only, so a release uses the plain
            // lookup even when there is an input context. The text is not needed, just the keysym.
            XLookupString(&xevent.xkey, ignored, sizeof ignored, &keysym, nullptr);
            event.type = Event::Type::KeyUp;
            event.key = x11::virtualKeyForKeysym(keysym);
            // A shifted symbol may have no virtual key of its own, so the key's unshifted symbol
            // is tried. Bits 13 and 14 of the state hold the keyboard group, so a second layout,
            // state 0x2000, gives group 1.
            if (event.key == 0)
                event.key = x11::virtualKeyForKeysym(
                    XkbKeycodeToKeysym(display_, static_cast<KeyCode>(xevent.xkey.keycode),
                                       static_cast<int>((xevent.xkey.state >> 13) & 3), 0));
            event.modifiers = modifiersOf(xevent.xkey.state);
            push(event);
            break;
        }
        case ButtonPress:
        case ButtonRelease:
            lastTime_ = xevent.xbutton.time;
            // Buttons 4 and up are the wheel, which the program does not use.
            if (xevent.xbutton.button < 1 || xevent.xbutton.button > 3) break;
            event.type =
                xevent.type == ButtonPress ? Event::Type::ButtonDown : Event::Type::ButtonUp;
            event.button = static_cast<int>(xevent.xbutton.button);
            event.x = xevent.xbutton.x;
            event.y = xevent.xbutton.y;
            event.modifiers = modifiersOf(xevent.xbutton.state);
            push(event);
            break;
        case MotionNotify: {
            // Only the latest of a run of motions matters.
            XEvent next;
            // QueuedAlready looks only at what Xlib has read and does not touch the connection.
            // The run ends at the first event of another kind or window, so a motion is never
            // moved past a button press.
            while (XEventsQueued(display_, QueuedAlready) > 0) {
                XPeekEvent(display_, &next);
                if (next.type != MotionNotify || next.xmotion.window != xevent.xmotion.window)
                    break;
                XNextEvent(display_, &xevent);
            }
            lastTime_ = xevent.xmotion.time;
            event.type = Event::Type::Motion;
            event.x = xevent.xmotion.x;
            event.y = xevent.xmotion.y;
            event.modifiers = modifiersOf(xevent.xmotion.state);
            push(event);
            break;
        }
        case xFocusIn:
        case xFocusOut:
            // Focus moving into or out of the pointer's window is not keyboard focus.
            if (xevent.xfocus.detail == NotifyPointer || xevent.xfocus.detail == NotifyInferior)
                break;
            if (surface->inputContext) {
                if (xevent.type == xFocusIn)
                    XSetICFocus(surface->inputContext);
                else
                    XUnsetICFocus(surface->inputContext);
            }
            event.type = xevent.type == xFocusIn ? Event::Type::FocusIn : Event::Type::FocusOut;
            push(event);
            break;
        case Expose:
            handleExpose(*surface, xevent.xexpose);
            break;
        case ConfigureNotify:
            handleConfigure(*surface, xevent.xconfigure);
            break;
        case MapNotify:
            // Reports only the return of a window whose disappearance was reported. The serial
            // test leaves out answers to requests older than the last setVisible.
            if (surface->unmappedByDisplay && xevent.xmap.serial >= surface->visibilitySerial) {
                surface->unmappedByDisplay = false;
                event.type = Event::Type::Mapped;
                push(event);
            }
            break;
        case UnmapNotify:
            if (surface->wantVisible && !surface->unmappedByDisplay &&
                xevent.xunmap.serial >= surface->visibilitySerial) {
                surface->unmappedByDisplay = true;
                event.type = Event::Type::Unmapped;
                push(event);
            }
            break;
        case ClientMessage:
            // A client message can carry anything, so its type, its format and its first item are
            // all checked before it counts as a request to close.
            if (xevent.xclient.message_type == wmProtocols_ && xevent.xclient.format == 32 &&
                static_cast<Atom>(xevent.xclient.data.l[0]) == wmDeleteWindow_) {
                event.type = Event::Type::Close;
                push(event);
            }
            break;
        default:
            break;
    }
}

// Finds the characters and the virtual key separately, since either may be missing, and queues
// KeyDown events with both. With an input context the text is UTF-8 and may be composed; without
// one it is Latin-1.
void X11Backend::handleKeyPress(Surface& surface, XKeyEvent& key) {
    KeySym keysym = NoSymbol;
    std::u32string characters;
    if (surface.inputContext) {
        std::vector<char> buffer(64);
        Status status = XLookupNone;
        int length = Xutf8LookupString(surface.inputContext, &key, buffer.data(),
                                       static_cast<int>(buffer.size()), &keysym, &status);
        // Nothing was stored in this case and length is the size needed, so the same key is looked
        // up once more with room enough.
        if (status == XBufferOverflow) {
            buffer.resize(static_cast<size_t>(length));
            length = Xutf8LookupString(surface.inputContext, &key, buffer.data(), length, &keysym,
                                       &status);
        }
        // The keysym is filled in only for some statuses. It is cleared for the others, so that no
        // stale value picks the virtual key below.
        if (status == XLookupNone || status == XLookupChars) keysym = NoSymbol;
        if ((status == XLookupChars || status == XLookupBoth) && length > 0 &&
            !x11::decodeUtf8(std::string(buffer.data(), static_cast<size_t>(length)), characters))
            characters = U"\uFFFD";
    } else {
        char buffer[64];
        const int length = XLookupString(&key, buffer, sizeof buffer, &keysym, nullptr);
        for (int i = 0; i < length; ++i)
            characters += static_cast<char32_t>(static_cast<unsigned char>(buffer[i]));
        // XLookupString speaks Latin-1 only; Unicode keysyms name their character.
        if (length == 0 && (keysym & 0xFF000000) == 0x01000000)
            characters += static_cast<char32_t>(keysym & 0x00FFFFFF);
        else if (length == 0 && keysym == XK_EuroSign)
            characters += U'\u20AC';
    }

    unsigned virtualKey = x11::virtualKeyForKeysym(keysym);
    // Shifted symbols (! over 1) take the key of their unshifted level.
    if (virtualKey == 0 && key.keycode != 0)
        virtualKey = x11::virtualKeyForKeysym(
            XkbKeycodeToKeysym(display_, static_cast<KeyCode>(key.keycode),
                               static_cast<int>((key.state >> 13) & 3), 0));
    // Windows types no character for Delete, and a tab for Shift+Tab.
    if (keysym == XK_Delete || keysym == XK_KP_Delete) characters.clear();
    if (keysym == XK_ISO_Left_Tab && characters.empty()) characters = U"\t";

    Event event;
    event.type = Event::Type::KeyDown;
    event.surface = surface.id;
    event.key = virtualKey;
    event.modifiers = modifiersOf(key.state);
    // Keys without text, such as the arrows, still produce one event, in which character keeps its
    // default.
    if (characters.empty()) {
        push(event);
        return;
    }
    // A composed sequence can give several characters: one key press for each.
    for (char32_t c : characters) {
        event.character = x11::windows1252FromCodePoint(c);
        push(event);
    }
}

// Repairs what it can from the kept image and passes the rest to the core as Exposed events,
// without waiting for a present.
void X11Backend::handleExpose(Surface& surface, const XExposeEvent& expose) {
    const Rect area{expose.x, expose.y, expose.x + expose.width, expose.y + expose.height};
    const Rect kept = surface.image
                          ? area.intersect({0, 0, surface.image->width, surface.image->height})
                          : Rect{};
    if (!kept.empty()) {
        putImage(surface, kept);
        XFlush(display_);
    }
    // What lies beyond the last presented pixels has to be drawn by the core.
    const std::vector<Rect> missing =
        kept.empty() ? std::vector<Rect>{area}
                     : std::vector<Rect>{{kept.right, area.top, area.right, area.bottom},
                                         {area.left, kept.bottom, kept.right, area.bottom}};
    for (const Rect& lost : missing) {
        if (lost.empty()) continue;
        Event event;
        event.type = Event::Type::Exposed;
        event.surface = surface.id;
        event.area = lost;
        push(event);
    }
}

void X11Backend::handleConfigure(Surface& surface, const XConfigureEvent& configure) {
    // A manager's frame makes the event's position relative to the frame; ask where the
    // window really is on the screen.
    int x = configure.x;
    int y = configure.y;
    Window child = 0;
    // An event sent by the window manager already holds screen coordinates, and only one from the
    // server needs the translation, which costs a round trip.
    if (!configure.send_event)
        XTranslateCoordinates(display_, surface.window, root_, 0, 0, &x, &y, &child);
    const Rect content{x, y, x + configure.width, y + configure.height};
    // Also true when the event merely confirms a setGeometry call, because that stored the
    // rectangle beforehand.
    if (content == surface.content) return;
    surface.content = content;
    Event event;
    event.type = Event::Type::Configured;
    event.surface = surface.id;
    event.content = content;
    push(event);
}

// Takes ownership of the selection; the text itself moves only when another program asks for it.
void X11Backend::setSelectionText(Selection which, const std::string& text) {
    const int index = static_cast<int>(which);
    ownedText_[index] = text;
    XSetSelectionOwner(display_, selectionAtom(which), selectionWindow_, lastTime_);
    // The server ignores a claim whose time is older than the current owner's and reports no
    // error, so ownership is confirmed by asking. If the claim failed, the text is dropped again.
    owns_[index] = XGetSelectionOwner(display_, selectionAtom(which)) == selectionWindow_;
    if (!owns_[index]) ownedText_[index].clear();
}

// Serves another program's request by writing the text into a property on that program's window
// and then notifying it. The notice is sent on every path, since the requestor is waiting:
// property None in it means refused, as for an unknown target or a selection no longer owned.
void X11Backend::answerSelectionRequest(const XSelectionRequestEvent& request) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = display_;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;
    // Old clients name no property; the target's name then serves as one.
    const Atom property = request.property != None ? request.property : request.target;

    int index = -1;
    for (int i = 0; i < 2; ++i)
        if (owns_[i] && request.selection == selectionAtom(static_cast<Selection>(i))) index = i;
    if (index >= 0 && request.owner == selectionWindow_) {
        const std::string& text = ownedText_[index];
        std::string latin1;
        const bool hasLatin1 = x11::latin1FromWindows1252(text, latin1);
        lastErrorCode = 0;
        if (request.target == targets_) {
            // Plain STRING comes last, so it can be left out of the list by count when the text
            // has no Latin-1 form. The request for that target is then refused below as well.
            Atom offered[3] = {targets_, utf8String_, XA_STRING};
            XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(offered), hasLatin1 ? 3 : 2);
            reply.property = property;
        } else if (request.target == utf8String_) {
            // The property is written before the notice is sent, because the requestor reads it as
            // soon as the notice arrives.
            setUtf8Property(request.requestor, property, x11::utf8FromWindows1252(text));
            reply.property = property;
        } else if (request.target == XA_STRING && hasLatin1) {
            XChangeProperty(display_, request.requestor, property, XA_STRING, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(latin1.data()),
                            static_cast<int>(latin1.size()));
            reply.property = property;
        }
    }
    // With an empty event mask the server delivers the notice to the client that created the
    // requestor window, whatever events that client selected.
    XSendEvent(display_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(display_);
}

// Waits for a wanted event on the selection window, handling every other event as
// nextEvent would, so that nothing is lost and our own selections are still served.
bool X11Backend::waitForEvent(Clock::time_point deadline,
                              const std::function<bool(const XEvent&)>& wanted, XEvent& found) {
    for (;;) {
        while (XPending(display_) > 0) {
            XNextEvent(display_, &found);
            // Selection events name the requestor in the place where other events have their
            // window, so this one test covers both SelectionNotify and PropertyNotify.
            if (found.xany.window == selectionWindow_ && wanted(found)) return true;
            handle(found);
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd connection{ConnectionNumber(display_), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(left.count()) + 1);
    }
}

// Reads the text another program has put in the transfer property, either at once or piece by
// piece. A false result means a failed read, an unexpected type or a stalled transfer; data may
// then be incomplete and must not be used.
bool X11Backend::readSelectionProperty(Atom type, std::string& data, Clock::time_point deadline) {
    auto take = [&](Atom& actualType, std::string& chunk) {
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* bytes = nullptr;
        chunk.clear();
        // The length is counted in units of four bytes, so one call asks for up to 0x7FFFFFFC
        // bytes. Passing True deletes the property after it is read in full, which tells the owner
        // of a long text to send the next piece.
        if (XGetWindowProperty(display_, selectionWindow_, transfer_, 0, 0x1FFFFFFF, True,
                               AnyPropertyType, &actualType, &format, &count, &after,
                               &bytes) != Success)
            return false;
        if (bytes) {
            if (format == 8) chunk.assign(reinterpret_cast<char*>(bytes), count);
            XFree(bytes);
        }
        return true;
    };
    Atom actualType = None;
    std::string chunk;
    if (!take(actualType, chunk)) return false;
    // A property of type INCR holds no text, only the notice that pieces will follow. Having
    // deleted it, take has already started the transfer.
    if (actualType != incr_) {
        data = chunk;
        return actualType == type;
    }
    // Large texts come in pieces, each announced by a new value of the property.
    data.clear();
    for (;;) {
        XEvent event;
        const auto newValue = [&](const XEvent& e) {
            return e.type == PropertyNotify && e.xproperty.atom == transfer_ &&
                   e.xproperty.state == PropertyNewValue;
        };
        if (!waitForEvent(deadline, newValue, event)) return false;
        if (!take(actualType, chunk) || actualType != type) return false;
        // The owner marks the end with an empty piece. Pieces "abc", "de" and "" therefore give
        // "abcde".
        if (chunk.empty()) return true;
        data += chunk;
        // Each piece renews the wait, so a long text may take longer than selectionWait in total
        // as long as the owner keeps sending.
        deadline = Clock::now() + selectionWait;
    }
}

// Gives the selection as Windows-1252 text, or false when nobody owns it, the owner does not
// answer in time or the conversion fails.
bool X11Backend::selectionText(Selection which, std::string& text) {
    const int index = static_cast<int>(which);
    const Atom selection = selectionAtom(which);
    // The server is asked as well, because a SelectionClear may still lie unread while owns_ is
    // true. Our own text is returned directly, without a request to ourselves.
    if (owns_[index] && XGetSelectionOwner(display_, selection) == selectionWindow_) {
        text = ownedText_[index];
        return true;
    }
    if (XGetSelectionOwner(display_, selection) == None) return false;
    // UTF-8 is asked for first because it can hold every character; STRING, which is Latin-1, is
    // tried only if the owner refuses the first. An owner that does not answer at all ends the
    // search, so the caller does not wait a second time.
    for (Atom target : {utf8String_, static_cast<Atom>(XA_STRING)}) {
        const auto deadline = Clock::now() + selectionWait;
        // Removes what a late answer to an earlier request may have left, so that old text is not
        // read as the new one.
        XDeleteProperty(display_, selectionWindow_, transfer_);
        XConvertSelection(display_, selection, target, transfer_, selectionWindow_, lastTime_);
        // An answer to an earlier request that gave up waiting is not this one's.
        const auto answer = [&](const XEvent& e) {
            return e.type == SelectionNotify && e.xselection.selection == selection &&
                   e.xselection.target == target;
        };
        XEvent event;
        if (!waitForEvent(deadline, answer, event)) return false;
        if (event.xselection.property == None) continue;
        std::string data;
        if (!readSelectionProperty(target, data, deadline)) return false;
        return target == utf8String_ ? x11::windows1252FromUtf8(data, text)
                                     : x11::windows1252FromLatin1(data, text);
    }
    return false;
}

}  // namespace

// Returns null and sets error when the display cannot be opened or used. On success the backend
// owns the connection; on the failure after opening, it is closed here.
std::unique_ptr<Backend> openX11Backend(std::string& error) {
    const char* name = XDisplayName(nullptr);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        error = name && *name ? std::string("cannot open display \"") + name + "\""
                              : "cannot open display: DISPLAY is not set";
        return nullptr;
    }
    XVisualInfo wanted{};
    wanted.visualid = XVisualIDFromVisual(DefaultVisual(display, DefaultScreen(display)));
    int count = 0;
    XVisualInfo* info = XGetVisualInfo(display, VisualIDMask, &wanted, &count);
    // A TrueColor visual has fixed red, green and blue masks, on which channelOf and copyPixels
    // depend. With a palette visual, pixel values would be indexes into a colour table instead.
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

// Returns 0 both for a backend of another kind and for an unknown surface, so a caller needs just
// one test.
unsigned long x11WindowOf(Backend& backend, SurfaceId surface) {
    auto* x11 = dynamic_cast<X11Backend*>(&backend);
    return x11 ? x11->windowOf(surface) : 0;
}

}  // namespace platform
