// The X11 backend's class and the state its parts share. Each job lives in its own file:
// x11_connection.cpp (the connection and the event loop), x11_surfaces.cpp (windows and
// their window-manager properties), x11_pixels.cpp (images and presenting),
// x11_icons.cpp (the window icon), x11_keyboard.cpp (keys and the input method), x11_pointer.cpp
// (buttons, motion, leaving, pointer shapes, grabs) and x11_selections.cpp (the clipboard and
// the primary selection); x11_libraries.cpp loads the X libraries needed only now and then.
#pragma once

// The backend interface comes first: Xlib defines macros that clash with its names.
#include "backend.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <array>
#include <bitset>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Xlib's event type macros FocusIn and FocusOut would hide the backend's event names.
constexpr int xFocusIn = FocusIn;
constexpr int xFocusOut = FocusOut;
#undef FocusIn
#undef FocusOut

namespace platform {

namespace x11libraries {
struct SharedMemory;
}

using Clock = std::chrono::steady_clock;

// Protocol errors are expected (a requestor window gone before we answer, MIT-SHM
// refused) and must not end the program the way Xlib's default handler does; the
// code of the last one is kept here for the requests that check.
inline int lastX11Error = 0;

struct Surface {
    SurfaceId id = 0;
    SurfaceKind kind = SurfaceKind::Main;
    Window window = 0;
    XIC inputContext = nullptr;
    Rect content;
    bool resizable = false;
    bool maximizable = false;
    bool minimizable = false;
    // The smallest drawn area the user may size it to; 0 for none.
    int minWidth = 0;
    int minHeight = 0;
    // Whether the core wants the surface shown, and whether the window manager shows it
    // minimized, as last reported to the core.
    bool wantVisible = false;
    bool minimized = false;
    // Whether we asked the manager to take back a maximize it did, and it has not yet.
    bool unmaximizeAsked = false;
    // The icon for window managers that read WM_HINTS rather than _NET_WM_ICON.
    ::Pixmap iconPixmap = 0;
    ::Pixmap iconMask = 0;
    // The last presented pixels, in the server's format, so exposures are repaired
    // without the core. Where the core's pixels are already in that format they go to the
    // server as they are and no copy is kept: `presented` is then the area they covered,
    // and the core presents what an exposure loses of it again.
    XImage* image = nullptr;
    XShmSegmentInfo shm{};
    bool usesShm = false;
    Rect presented;
    // The server has asked for the window's pixels: it is on the screen.
    bool exposed = false;
    // Whether a window manager has put the window into a frame of its own; until then
    // the server's configure events give its position on the screen.
    bool reparented = false;
};

struct ChannelFormat {
    int shift = 0;
    int bits = 0;
};

class X11Backend : public Backend {
  public:
    explicit X11Backend(Display* display);
    ~X11Backend() override;

    const char* name() const override { return "x11"; }
    Rect screen() const override;
    bool locateSurface(SurfaceId surface, Rect& content) override;
    DeviceScale deviceScale() const override { return scale_; }
    SurfaceId createSurface(const SurfaceSettings& settings) override;
    void destroySurface(SurfaceId surface) override;
    void setTitle(SurfaceId surface, const std::string& title) override;
    void setIcon(SurfaceId surface, const IconImage* icon) override;
    void setGeometry(SurfaceId surface, const Rect& frame, const Rect& content) override;
    void setMaximizable(SurfaceId surface, bool maximizable) override;
    void setVisible(SurfaceId surface, bool visible) override;
    void setMinimumSize(SurfaceId surface, int width, int height) override;
    void startWindowOperation(SurfaceId surface, WindowOperation operation) override;
    void activateSurface(SurfaceId surface) override;
    void present(SurfaceId surface, const PixelView& pixels,
                 const std::vector<Rect>& dirty) override;
    bool nextEvent(Event& event, int timeoutMs) override;
    bool firstFrameShown() const override { return frameShown_; }
    std::string accessibilityBusAddress() override;
    void beep() override;
    void setPointerShape(SurfaceId surface, PointerShape shape) override;
    void setSelectionText(Selection which, const std::string& text) override;
    bool selectionText(Selection which, std::string& text) override;

    Window windowOf(SurfaceId surface) const;

  private:
    Surface* find(SurfaceId surface);
    Surface* findByWindow(Window window);
    void handle(XEvent& event);
    void push(Event event) { queue_.push_back(std::move(event)); }
    // Whether an event may be acted on at all; other clients can send anything.
    bool admit(const XEvent& event);
    void readScreen();
    // What the first frame need not wait for: following screen changes, and the input
    // method where a window already has the keyboard focus, done once the frame is on
    // the screen and nothing else waits.
    void finishStartUp();
    // A window the server never exposes (started on a workspace not shown, say) is taken
    // as shown a while after its first present, so that what waits for it does not wait
    // for ever.
    void noteShown(const Surface& surface) {
        if (surface.exposed) frameShown_ = true;
        if (!frameShown_ && firstPresent_ == Clock::time_point{}) firstPresent_ = Clock::now();
    }
    void readScale();
    void takeScale(DeviceScale scale);

    // Surfaces and their window-manager properties.
    bool windowManagerRunning();
    void forgetWindowManager() {
        managerKnown_ = false;
        managerCheck_ = 0;
    }
    bool place(const Surface& surface, const Rect& frame, const Rect& content, int& x, int& y);
    void takePlace(Surface& surface, const Rect& content, int x, int y);
    void keepWindowsOnScreen();
    void setSizeHints(const Surface& surface, int x, int y);
    void setMotifHints(const Surface& surface);
    void setUtf8Property(Window window, Atom property, const std::string& utf8);
    // Sends the manager the request `type` about `window` (a client message to the root
    // window), with its five data words.
    void askManager(Window window, Atom type, const std::array<long, 5>& data);
    void setWmHints(const Surface& surface);
    void setDialogStates(const Surface& surface);
    void handleConfigure(Surface& surface, const XConfigureEvent& configure);
    void handleDestroyed(Surface& surface);
    std::vector<Atom> netWmStates(const Surface& surface);
    bool minimizedByManager(const Surface& surface, const std::vector<Atom>& states);
    void refuseMaximized(Surface& surface, const std::vector<Atom>& states);
    void handleProperty(Surface& surface, const XPropertyEvent& property);

    // Icons.
    void makeIconPixmaps(Surface& surface, const IconImage& icon);
    void releaseIconPixmaps(Surface& surface);

    // Pixels.
    void initPixelFormat();
    void releaseImage(Surface& surface);
    bool allocateImage(Surface& surface, int width, int height);
    void copyPixels(XImage* image, const PixelView& pixels, const Rect& area);
    void putImage(Surface& surface, const Rect& area);
    void presentDirectly(Surface& surface, const PixelView& pixels, const std::vector<Rect>& dirty);
    void handleExpose(Surface& surface, const XExposeEvent& expose);

    // Keyboard and the input method.
    void initKeyboard();
    void openInputMethod();
    void openInputMethodNow();
    void openInputMethodOnFirstKey(XEvent& event);
    static void inputMethodDestroyed(XIM method, XPointer client, XPointer call);
    void createInputContext(Surface& surface);
    void handleKeyPress(Surface& surface, XKeyEvent& key);
    void handleKeyRelease(Surface& surface, XKeyEvent& key);
    void handleFocus(Surface& surface, const XFocusChangeEvent& focus);
    unsigned modifiersOf(unsigned state) const;
    unsigned virtualKeyOf(const XKeyEvent& key, KeySym keysym);
    void keyboardMapChanged(XMappingEvent& mapping);
    void releaseKeyboardMap();

    // Pointer.
    void handleButton(Surface& surface, const XButtonEvent& button);
    void handleMotion(Surface& surface, XEvent& motion);
    void grabPointer(Surface& surface);
    // Tries again for a grab another client kept from the open menu, or gives up on it.
    void retryPointerGrab();
    void releasePointer(const Surface& surface);
    void handleLeave(Surface& surface, const XCrossingEvent& crossing);
    Cursor cursorFor(PointerShape shape);
    void freeCursors();

    // Selections.
    Atom selectionAtom(Selection which) {
        return which == Selection::Clipboard ? clipboard_ : XA_PRIMARY;
    }
    void answerSelectionRequest(const XSelectionRequestEvent& request);
    void handleSelectionClear(const XSelectionClearEvent& clear);
    bool waitForEvent(Clock::time_point deadline, const std::function<bool(const XEvent&)>& wanted,
                      XEvent& found);
    bool readSelectionProperty(Atom type, std::string& data, Clock::time_point deadline);
    void handleLateSelectionAnswer(const XSelectionEvent& answer);

    Display* display_;
    DeviceScale scale_;           // from Xft.dpi, as desktops set it; LOQUARN_SCALE overrides
    DeviceScale announcedScale_;  // the latest scale told to the core, perhaps not yet taken
    int screen_;
    Window root_;
    Visual* visual_;
    int depth_;
    GC gc_;
    // Shared-memory images, loaded only where copies are made; a surface that uses them
    // keeps them to the end.
    const x11libraries::SharedMemory* sharedMemory_ = nullptr;
    bool shmAvailable_ = false;
    bool fastPixels_ = false;
    ChannelFormat red_, green_, blue_;
    unsigned altMask_ = Mod1Mask;
    // The keycodes the server can send, and those held down now (repeats come as presses).
    int minKeycode_ = 8;
    int maxKeycode_ = 255;
    std::bitset<256> keysDown_;
    // The server's keyboard map with its key names, read at the first key that needs it
    // and again after the map changes.
    XkbDescPtr keyboardMap_ = nullptr;
    XIM inputMethod_ = nullptr;
    bool inputMethodOpened_ = false;
    XIMStyle inputStyle_ = 0;
    // The window that has the keyboard focus, for an input method opened after it came.
    Window focusWindow_ = 0;
    bool frameShown_ = false;
    Clock::time_point firstPresent_;
    bool startUpFinished_ = false;
    Window selectionWindow_;
    Time lastTime_ = CurrentTime;
    // The open menu that holds the pointer, or wants it, if any; whether it holds it; and
    // until when and how often it tries again while another client holds it.
    Window pointerGrab_ = 0;
    bool grabHeld_ = false;
    Clock::time_point grabGivenUp_;
    Clock::time_point nextGrabTry_;
    static constexpr auto grabPatience = std::chrono::seconds(1);
    static constexpr auto grabRetryInterval = std::chrono::milliseconds(20);
    // The arrow and the I-beam, loaded from the cursor theme when first shown.
    Cursor cursors_[2] = {None, None};
    std::string ownedText_[2];
    bool owns_[2] = {false, false};
    // A request for a selection that its owner never answered, one for each selection.
    struct PendingRequest {
        Atom selection = None;
        Window owner = None;
    };
    PendingRequest pendingRequests_[2];
    bool waitingForSelection_ = false;
    // Whether a window manager runs, as last asked, and the window whose destruction says
    // that it ended; asked again when the root window's check property changes.
    bool managerKnown_ = false;
    bool managerRunning_ = false;
    Window managerCheck_ = 0;
    // The screen's size, as the server last gave it, and the RandR events' base (or -1).
    Rect screenArea_;
    int randrEventBase_ = -1;

    Atom clipboard_, utf8String_, targets_, incr_, transfer_;
    Atom wmProtocols_, wmDeleteWindow_, netWmName_, netWmIconName_, netWmIcon_, netWmPid_;
    Atom netWmWindowType_, motifWmHints_, netSupportingWmCheck_;
    Atom atSpiBus_ = None;  // AT_SPI_BUS, once the accessibility bus was looked for
    Atom windowTypeNormal_, windowTypeDialog_, windowTypePopupMenu_;
    Atom wmState_, netWmState_, netWmStateHidden_, netWmStateModal_, netWmStateSkipTaskbar_;
    Atom netWmStateMaximizedVert_, netWmStateMaximizedHorz_;
    Atom netWmMoveResize_, netActiveWindow_;

    SurfaceId nextId_ = 1;
    std::map<SurfaceId, Surface> surfaces_;
    std::deque<Event> queue_;
};

}  // namespace platform
