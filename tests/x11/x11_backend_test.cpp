// The X11 backend against a real X server (a private Xvfb), watched from a second
// connection and driven with real X input from xdotool.
// GoogleTest and the backend's interface come before Xlib, whose macros (None,
// FocusIn, FocusOut) would otherwise rewrite names in them.
#include <gtest/gtest.h>

#include "x11_backend.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <thread>

#include "x11_observer.h"
#include "xvfb.h"

#undef FocusIn
#undef FocusOut

namespace {

using platform::Backend;
using platform::Event;
using platform::Rect;
using platform::SurfaceId;
using platform::SurfaceKind;
using platform::SurfaceSettings;
using Clock = std::chrono::steady_clock;

// How long a test waits for something the server should do promptly. Only a bound
// against hanging: the tests never measure speed.
constexpr auto patience = std::chrono::seconds(10);

// xdotool takes window ids as decimal numbers, so the id can go straight into its command line.
std::string windowId(unsigned long window) {
    return std::to_string(window);
}

// Waits for the command to finish. The result is the status as std::system gives it, so only the
// comparison with 0 has a plain meaning: the shell ran the command and it succeeded.
int run(const std::string& command) {
    return std::system(command.c_str());
}

// The tests act from three sides: through the backend under test, through the observer's own
// connection to the same server, and through xdotool processes. The observer's requests and the
// backend's travel on separate connections, so their order at the server is certain only after an
// XSync or a wait for the visible result.
class X11Backend : public ::testing::Test {
  protected:
    // Runs once, before the first test of the suite. An assertion is not used for a failed start;
    // the message goes to startError_, which SetUp checks.
    static void SetUpTestSuite() {
        server_ = new x11test::Xvfb;
        std::string error;
        if (!server_->start(error)) {
            startError_ = error;
            return;
        }
        // Both the backend opened in SetUp and the xdotool child processes find the private server
        // through this variable.
        setenv("DISPLAY", server_->display().c_str(), 1);
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    // The assertions go in order of dependence: without a server there is no backend to open, and
    // without a backend there is nothing to observe. The first failure skips the test body.
    void SetUp() override {
        ASSERT_TRUE(startError_.empty()) << startError_;
        std::string error;
        backend_ = platform::openX11Backend(error);
        ASSERT_TRUE(backend_) << error;
        observer_ = XOpenDisplay(server_->display().c_str());
        ASSERT_TRUE(observer_);
    }
    // Runs even when SetUp failed part of the way, hence the null check. The backend goes first,
    // while the observer's connection is still open.
    void TearDown() override {
        backend_.reset();
        if (observer_) XCloseDisplay(observer_);
    }

    Window windowOf(SurfaceId surface) { return platform::x11WindowOf(*backend_, surface); }

    SurfaceId showMain(const Rect& content, const std::string& title = "loQuarn") {
        SurfaceSettings settings;
        settings.kind = SurfaceKind::Main;
        // Borders of 8 on three sides and 31 at the top: content {608, 331, 942, 567} gets frame
        // {600, 300, 950, 575}.
        settings.frame = {content.left - 8, content.top - 31, content.right + 8,
                          content.bottom + 8};
        settings.content = content;
        settings.title = title;
        settings.resizable = settings.maximizable = settings.minimizable = true;
        const SurfaceId surface = backend_->createSurface(settings);
        backend_->setVisible(surface, true);
        // Mapping is finished by the server, not by the call. Without this wait a test could set
        // the focus on a window that is not viewable yet, which X refuses with an error.
        waitUntilViewable(windowOf(surface));
        return surface;
    }

    void waitUntilViewable(Window window) {
        waitUntil([&] {
            XWindowAttributes attributes;
            return XGetWindowAttributes(observer_, window, &attributes) &&
                   attributes.map_state == IsViewable;
        });
    }

    // Keeps the backend's event loop turning until `done` holds.
    void waitUntil(const std::function<bool()>& done) {
        const auto deadline = Clock::now() + patience;
        while (!done()) {
            ASSERT_LT(Clock::now(), deadline) << "timed out";
            Event event;
            if (backend_->nextEvent(event, 20)) events_.push_back(event);
        }
    }

    // Collects events until one matches, and returns it.
    Event waitForEvent(const std::function<bool(const Event&)>& matches) {
        const auto deadline = Clock::now() + patience;
        for (;;) {
            for (size_t i = seen_; i < events_.size(); ++i) {
                if (matches(events_[i])) {
                    seen_ = i + 1;
                    return events_[i];
                }
            }
            seen_ = events_.size();
            if (Clock::now() > deadline) {
                ADD_FAILURE() << "expected event did not come";
                // The failure is recorded without ending the test; the caller goes on with a
                // default event, whose fields may cause further failures.
                return Event{};
            }
            Event event;
            if (backend_->nextEvent(event, 20)) events_.push_back(event);
        }
    }

    // Takes every event that comes within a short while.
    void drain(std::chrono::milliseconds quiet = std::chrono::milliseconds(300)) {
        // The round trip makes the server handle what the observer has asked for, so the events
        // this causes for the backend are already on their way when the quiet period starts.
        XSync(observer_, False);
        Event event;
        while (backend_->nextEvent(event, static_cast<int>(quiet.count())))
            events_.push_back(event);
        // Stored events stay in events_ for loops that check the whole list, but waitForEvent will
        // not return them any more.
        seen_ = events_.size();
    }

    Event waitForType(Event::Type type, SurfaceId surface) {
        return waitForEvent([&](const Event& e) { return e.type == type && e.surface == surface; });
    }

    // Uses xdotool to set the focus and then asks the server who has it, while the backend keeps
    // taking events. Typed keys go to the focused window, so the key tests call this before they
    // send any.
    void focus(Window window) {
        ASSERT_EQ(run("xdotool windowfocus --sync " + windowId(window)), 0);
        waitUntil([&] {
            Window focused = 0;
            int revert = 0;
            XGetInputFocus(observer_, &focused, &revert);
            return focused == window;
        });
    }

    // Puts keysyms on unused keys, so xdotool finds them in the map and does not borrow
    // a key only for the moment of one press.
    void bindKeysyms(std::initializer_list<KeySym> keysyms) {
        int first = 0;
        int last = 0;
        XDisplayKeycodes(observer_, &first, &last);
        int perKey = 0;
        KeySym* map =
            XGetKeyboardMapping(observer_, static_cast<KeyCode>(first), last - first + 1, &perKey);
        auto next = keysyms.begin();
        // The scan stops when the keysyms or the keycodes run out. If keycodes run out first,
        // `next` has not reached the end and the assertion below reports it.
        for (int code = last; code >= first && next != keysyms.end(); --code) {
            bool unused = true;
            // A key counts as unused only if no level has a symbol, so keys of the normal layout
            // keep their meaning.
            for (int level = 0; level < perKey; ++level)
                unused = unused && map[(code - first) * perKey + level] == NoSymbol;
            if (!unused) continue;
            // One keysym is bound for each key. For a letter, X then takes the lower case as the
            // first level and the upper case as the one reached with Shift.
            KeySym bound = *next++;
            XChangeKeyboardMapping(observer_, code, 1, &bound, 1);
        }
        XFree(map);
        XSync(observer_, False);
        ASSERT_EQ(next, keysyms.end()) << "no unused keys";
        drain(std::chrono::milliseconds(100));
    }

    // Used to set a starting point: a later loop over events_ then judges only what came after it.
    // The index goes back to 0 together with the list, as it would otherwise point past the end.
    void clearEvents() {
        events_.clear();
        seen_ = 0;
    }

    // Reads from the observer's connection, so it sees what another client would see. The length
    // is counted in 32-bit units: 65536 of them allow up to 256 KiB. The count given to assign
    // keeps NUL bytes inside the value, which WM_CLASS needs.
    std::string property(Window window, const char* name, Atom* typeOut = nullptr) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::string value;
        if (XGetWindowProperty(observer_, window, XInternAtom(observer_, name, False), 0, 65536,
                               False, AnyPropertyType, &type, &format, &count, &after,
                               &data) == Success &&
            data) {
            if (format == 8) value.assign(reinterpret_cast<char*>(data), count);
            XFree(data);
        }
        if (typeOut) *typeOut = type;
        return value;
    }

    // Xlib hands out 32-bit items as an array of long, 8 bytes apart on a 64-bit system, so the
    // data is read as longs and not as 32-bit integers.
    std::vector<unsigned long> longs(Window window, const char* name) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned long> values;
        if (XGetWindowProperty(observer_, window, XInternAtom(observer_, name, False), 0, 65536,
                               False, AnyPropertyType, &type, &format, &count, &after,
                               &data) == Success &&
            data) {
            if (format == 32) {
                auto* items = reinterpret_cast<unsigned long*>(data);
                // Xlib widens 32-bit items to long with their sign; the protocol has 32 bits.
                for (unsigned long i = 0; i < count; ++i) values.push_back(items[i] & 0xFFFFFFFFul);
            }
            XFree(data);
        }
        return values;
    }

    Rect placeOnScreen(Window window) { return x11test::placeOnScreen(observer_, window); }

    // Waits until the window shows `expected` in the given area.
    void expectPixels(Window window, const platform::Pixmap& expected, const Rect& area) {
        platform::Pixmap shown;
        // Takes a new capture on each call and leaves it in `shown`, where the report after the
        // loop reads it. The capture has the size of `expected`, so both use the same coordinates
        // even when `area` is only a part.
        auto matches = [&] {
            shown = x11test::readWindow(observer_, window, expected.width, expected.height);
            for (int y = area.top; y < area.bottom; ++y)
                for (int x = area.left; x < area.right; ++x)
                    if (shown.at(x, y) != expected.at(x, y)) return false;
            return true;
        };
        const auto deadline = Clock::now() + patience;
        while (!matches() && Clock::now() < deadline) {
            // Between captures the backend must get its turn, as it may have to answer an exposure
            // before the pixels are right.
            Event event;
            if (backend_->nextEvent(event, 20)) events_.push_back(event);
        }
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                if (shown.at(x, y) != expected.at(x, y)) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex
                                  << shown.at(x, y) << ", expected " << expected.at(x, y);
                    return;
                }
    }

    // The red, green and blue parts change by different steps along x and y: one step right adds
    // 0x010307, one step down adds 0x070301. A block copied to the wrong place therefore does not
    // match.
    static platform::Pixmap pattern(int width, int height, platform::Pixel seed) {
        platform::Pixmap pixels;
        pixels.resize(width, height, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.at(x, y) =
                    (seed + static_cast<platform::Pixel>(x * 0x010307 + y * 0x070301)) & 0xFFFFFF;
        return pixels;
    }

    // Shared by the tests of the suite, since starting a server for each would be slow; the other
    // members belong to a single test.
    static x11test::Xvfb* server_;
    static std::string startError_;
    std::unique_ptr<Backend> backend_;
    Display* observer_ = nullptr;
    std::vector<Event> events_;
    size_t seen_ = 0;
};

// The static members need this definition outside the class, as their declarations there are not
// inline.
x11test::Xvfb* X11Backend::server_ = nullptr;
std::string X11Backend::startError_;

// Checks the properties that managers and panels read, first with an icon set and maximizing
// switched off, then after the icon is taken away again. The title has one character outside
// ASCII, so the two title properties must differ in their bytes.
TEST_F(X11Backend, MainSurfaceCarriesWhatTheWindowManagerReads) {
    // "loQuarn é" in Windows-1252.
    const SurfaceId surface = showMain({608, 331, 942, 567}, "loQuarn \xE9");
    const Window window = windowOf(surface);
    // Wider than tall, so it sits across the middle of its square; its right half is
    // mostly transparent.
    platform::IconImage icon;
    // Four by two pixels in rows from the top. The alpha is the highest byte: 0xFF is opaque, and
    // 0x40 is 64 of 255, about a quarter.
    icon.width = 4;
    icon.height = 2;
    icon.argb = {0xFF102030, 0xFF102030, 0x40405060, 0x40405060,
                 0xFF102030, 0xFF102030, 0x40405060, 0x40405060};
    backend_->setIcon(surface, &icon);
    backend_->setMaximizable(surface, false);
    XSync(observer_, False);
    // Lets the backend's loop turn before the observer reads the properties, which were set on the
    // other connection.
    drain(std::chrono::milliseconds(50));

    // No window manager runs here, so the drawn area sits where the frame would hold it.
    EXPECT_EQ(placeOnScreen(window), (Rect{608, 331, 942, 567}));

    Atom type = None;
    // The character é exists in Latin-1, so WM_NAME can stay a plain STRING with the single byte
    // 0xE9, while _NET_WM_NAME holds the same character as the two UTF-8 bytes C3 A9.
    EXPECT_EQ(property(window, "WM_NAME", &type), "loQuarn \xE9");
    EXPECT_EQ(type, XA_STRING);
    EXPECT_EQ(property(window, "_NET_WM_NAME", &type), "loQuarn \xC3\xA9");
    EXPECT_EQ(type, XInternAtom(observer_, "UTF8_STRING", False));
    // The property holds two strings, each ended by a NUL: 7 + 1 + 7 + 1 = 16 bytes. The length is
    // given because the constructor would otherwise stop at the first NUL.
    EXPECT_EQ(property(window, "WM_CLASS"), std::string("loQuarn\0loQuarn\0", 16));
    EXPECT_EQ(longs(window, "_NET_WM_PID"),
              std::vector<unsigned long>{static_cast<unsigned long>(getpid())});
    const std::vector<platform::IconImage> icons = x11test::windowIcons(observer_, window);
    std::vector<int> sides;
    for (const platform::IconImage& image : icons) {
        EXPECT_EQ(image.height, image.width) << "managers and panels want square icons";
        sides.push_back(image.width);
        // The index of the first pixel in the row halfway down. For a side of 16 it is 8 * 16 =
        // 128, and the last pixel of that row is 143. The icon is twice as wide as tall, so it
        // covers rows 4 to 11 there, and row 8 lies inside it.
        const size_t middle = static_cast<size_t>(image.width / 2) * image.width;
        EXPECT_EQ(image.argb[0], 0u) << "above the image the square is transparent";
        EXPECT_EQ(image.argb.back(), 0u) << "below the image the square is transparent";
        EXPECT_EQ(image.argb[middle], 0xFF102030u);
        EXPECT_EQ(image.argb[middle + image.width - 1], 0x40405060u);
    }
    // Compares the whole list, so a missing size, an extra one or another order fails too.
    EXPECT_EQ(sides, (std::vector<int>{16, 24, 32, 48, 64, 128}));
    const Atom normal = XInternAtom(observer_, "_NET_WM_WINDOW_TYPE_NORMAL", False);
    EXPECT_EQ(longs(window, "_NET_WM_WINDOW_TYPE"), std::vector<unsigned long>{normal});

    Atom* protocols = nullptr;
    int count = 0;
    ASSERT_TRUE(XGetWMProtocols(observer_, window, &protocols, &count));
    // Exactly one protocol is expected. A backend that announces a further one needs this count
    // and the check below changed.
    ASSERT_EQ(count, 1);
    EXPECT_EQ(protocols[0], XInternAtom(observer_, "WM_DELETE_WINDOW", False));
    XFree(protocols);

    // The maximize function and button are gone; resizing and minimizing stay.
    const std::vector<unsigned long> motif = longs(window, "_MOTIF_WM_HINTS");
    // The Motif hints have five items, of which the first three matter here: flags, functions and
    // decorations. Flags 3 is 1 | 2, which says that both the functions and the decorations are
    // given.
    ASSERT_EQ(motif.size(), 5u);
    EXPECT_EQ(motif[0], 3u);
    // Among the functions, 16 is maximize, and 2, 8 and 32 are resize, minimize and close. Among
    // the decorations, 64 is the maximize button, and 4 and 32 are the resize handles and the
    // minimize button.
    EXPECT_EQ(motif[1] & 16, 0u);
    EXPECT_EQ(motif[1] & (2 | 8 | 32), unsigned(2 | 8 | 32));
    EXPECT_EQ(motif[2] & 64, 0u);
    EXPECT_EQ(motif[2] & (4 | 32), unsigned(4 | 32));

    XSizeHints hints;
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(observer_, window, &hints, &supplied));
    // The position flags ask a manager to keep the given place instead of choosing one. With
    // north-west gravity that place means the top left corner of the frame.
    EXPECT_TRUE(hints.flags & USPosition);
    EXPECT_TRUE(hints.flags & PPosition);
    ASSERT_TRUE(hints.flags & PWinGravity);
    EXPECT_EQ(hints.win_gravity, NorthWestGravity);
    EXPECT_FALSE(hints.flags & PMaxSize) << "the border must still resize";

    // Older managers take WM_HINTS: a pixmap with a mask of the pixels at least half opaque.
    XWMHints* wmHints = XGetWMHints(observer_, window);
    ASSERT_NE(wmHints, nullptr);
    // The pixmap and mask fields hold a value only when their flags are set, so this must be fatal
    // before either is used.
    ASSERT_EQ(wmHints->flags & (IconPixmapHint | IconMaskHint), IconPixmapHint | IconMaskHint);
    const platform::Pixmap pixmap = x11test::readWindow(observer_, wmHints->icon_pixmap, 48, 48);
    // At a side of 48 the icon covers rows 12 to 35, so (0, 24) lies in its opaque left half. The
    // pixmap has no alpha, and only the 24 colour bits are compared.
    EXPECT_EQ(pixmap.at(0, 24), 0x102030u);
    XImage* mask = XGetImage(observer_, wmHints->icon_mask, 0, 0, 48, 48, 1, XYPixmap);
    ASSERT_NE(mask, nullptr);
    // Three cases of the mask: (0, 0) is above the icon and clear, (0, 24) is opaque and set, and
    // (47, 24) has alpha 64, less than half of 255, and so is clear.
    EXPECT_EQ(XGetPixel(mask, 0, 0), 0u);
    EXPECT_EQ(XGetPixel(mask, 0, 24), 1u);
    EXPECT_EQ(XGetPixel(mask, 47, 24), 0u);
    XDestroyImage(mask);
    // Frees only the client's copy of the hints; the two pixmaps on the server are not touched.
    // The pointer is used again below for the second reading.
    XFree(wmHints);

    backend_->setIcon(surface, nullptr);
    XSync(observer_, False);
    drain(std::chrono::milliseconds(50));
    // Removing the icon must delete the property or leave it without items; longs() gives an empty
    // vector for both.
    EXPECT_TRUE(longs(window, "_NET_WM_ICON").empty());
    wmHints = XGetWMHints(observer_, window);
    ASSERT_NE(wmHints, nullptr);
    // WM_HINTS itself must still exist, since it also carries other hints; only the two icon flags
    // have to be gone.
    EXPECT_EQ(wmHints->flags & (IconPixmapHint | IconMaskHint), 0);
    XFree(wmHints);
}

// The other side of the é case above: when Latin-1 cannot hold the title, WM_NAME must carry UTF-8
// and say so in its type, instead of losing characters. The literals are split because a
// hexadecimal escape would otherwise take in the digit 5 that follows it.
TEST_F(X11Backend, TitleOutsideLatin1IsStillTheTitle) {
    // The euro sign and typographic quotes exist in Windows-1252 but not in Latin-1.
    const SurfaceId surface = showMain({100, 100, 300, 200},
                                       "\x93"
                                       "5\x80\x94");
    const Window window = windowOf(surface);
    // Byte 0x93 becomes the opening quote E2 80 9C, 0x80 becomes the euro sign E2 82 AC, and 0x94
    // becomes the closing quote E2 80 9D.
    EXPECT_EQ(property(window, "_NET_WM_NAME"),
              "\xE2\x80\x9C"
              "5\xE2\x82\xAC\xE2\x80\x9D");
    Atom type = None;
    EXPECT_EQ(property(window, "WM_NAME", &type),
              "\xE2\x80\x9C"
              "5\xE2\x82\xAC\xE2\x80\x9D");
    EXPECT_EQ(type, XInternAtom(observer_, "UTF8_STRING", False));
    // A later title must replace the earlier one in full, including a change from special
    // characters to plain ASCII.
    backend_->setTitle(surface, "Help");
    XSync(observer_, False);
    drain(std::chrono::milliseconds(50));
    EXPECT_EQ(property(window, "_NET_WM_NAME"), "Help");
}

// With a manager present, the backend must ask for the frame's corner and leave room for the
// borders to the manager. Without one, as in the other tests, the content itself goes where it was
// asked.
TEST_F(X11Backend, UnderAWindowManagerTheFramesCornerGoesToTheRequestedPlace) {
    // Announce a window manager the way EWMH managers do; none reparents here, so the
    // window stays where the backend put it.
    const Window root = DefaultRootWindow(observer_);
    // This window stands for the manager. It is never mapped; it exists so that the property has a
    // valid window to name.
    const Window check = XCreateSimpleWindow(observer_, root, 0, 0, 1, 1, 0, 0, 0);
    const Atom supporting = XInternAtom(observer_, "_NET_SUPPORTING_WM_CHECK", False);
    // EWMH wants the property on the root and on the named window itself, both naming that window,
    // so that a leftover from a dead manager can be told from a live one.
    for (Window on : {root, check})
        XChangeProperty(observer_, on, supporting, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&check), 1);
    XSync(observer_, False);

    SurfaceSettings settings;
    // Given before the surface is created, so the position of the very first map is tested too,
    // not only a later move.
    settings.frame = {600, 300, 950, 575};
    settings.content = {608, 331, 942, 567};
    settings.title = "loQuarn";
    settings.resizable = settings.minimizable = true;
    const SurfaceId surface = backend_->createSurface(settings);
    backend_->setVisible(surface, true);
    const Window window = windowOf(surface);
    waitUntilViewable(window);
    // The corner is that of the frame, (600, 300), while the size is that of the content, 942 -
    // 608 = 334 by 567 - 331 = 236. This gives the right edge 934 and the bottom edge 536.
    EXPECT_EQ(placeOnScreen(window), (Rect{600, 300, 934, 536}));
    XSizeHints hints;
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(observer_, window, &hints, &supplied));
    EXPECT_EQ(hints.x, 600);
    EXPECT_EQ(hints.y, 300);
    EXPECT_EQ(hints.win_gravity, NorthWestGravity);

    backend_->setGeometry(surface, {200, 100, 600, 400}, {208, 131, 592, 392});
    // The same rule for a move: the content is 384 by 261, so from the frame's corner (200, 100)
    // it reaches 584 and 361.
    waitUntil([&] { return placeOnScreen(window) == Rect{200, 100, 584, 361}; });

    // The server is shared by the suite. If the property stayed on the root, later tests would
    // still find a manager announced and could get other positions.
    XDeleteProperty(observer_, root, supporting);
    XDestroyWindow(observer_, check);
    XSync(observer_, False);
}

// Checks what makes a manager treat the window as a dialog: the owner named as transient-for, the
// dialog type, a fixed size and the modal state.
TEST_F(X11Backend, DialogIsATransientFixedSizeDialog) {
    const SurfaceId owner = showMain({100, 100, 400, 300});
    SurfaceSettings settings;
    settings.kind = SurfaceKind::Dialog;
    settings.owner = owner;
    settings.frame = {150, 150, 350, 260};
    settings.content = {153, 175, 347, 257};
    settings.title = "Help";
    // Set on purpose against the outcome: a dialog must stay fixed in size even when the settings
    // call it resizable.
    settings.resizable = true;
    const SurfaceId dialog = backend_->createSurface(settings);
    backend_->setVisible(dialog, true);
    const Window window = windowOf(dialog);
    waitUntilViewable(window);

    Window transientFor = 0;
    ASSERT_TRUE(XGetTransientForHint(observer_, window, &transientFor));
    EXPECT_EQ(transientFor, windowOf(owner));
    const Atom dialogType = XInternAtom(observer_, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    EXPECT_EQ(longs(window, "_NET_WM_WINDOW_TYPE"), std::vector<unsigned long>{dialogType});
    XSizeHints hints;
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(observer_, window, &hints, &supplied));
    ASSERT_TRUE((hints.flags & (PMinSize | PMaxSize)) == (PMinSize | PMaxSize));
    // Equal minimum and maximum sizes are how a fixed size is expressed in X. They are the
    // content's: 347 - 153 = 194 wide and 257 - 175 = 82 high, without the frame.
    EXPECT_EQ(hints.min_width, 194);
    EXPECT_EQ(hints.max_width, 194);
    EXPECT_EQ(hints.min_height, 82);
    EXPECT_EQ(hints.max_height, 82);
    EXPECT_EQ(property(window, "_NET_WM_NAME"), "Help");
    // Modal, and owned, so without a taskbar button of its own.
    const Atom modal = XInternAtom(observer_, "_NET_WM_STATE_MODAL", False);
    const Atom skipTaskbar = XInternAtom(observer_, "_NET_WM_STATE_SKIP_TASKBAR", False);
    // The comparison includes the order, modal before skip-taskbar, and that there is no third
    // state.
    EXPECT_EQ(longs(window, "_NET_WM_STATE"), (std::vector<unsigned long>{modal, skipTaskbar}));
    // The states belong to the dialog alone; the owner must not pick them up when it gets a modal
    // dialog.
    EXPECT_TRUE(longs(windowOf(owner), "_NET_WM_STATE").empty());
}

TEST_F(X11Backend, PopupGoesExactlyWhereAskedAboveTheManager) {
    const SurfaceId owner = showMain({100, 100, 400, 300});
    SurfaceSettings settings;
    settings.kind = SurfaceKind::Popup;
    settings.owner = owner;
    // A popup has no borders from a manager, so frame and content are the same rectangle, here 100
    // by 44.
    settings.frame = settings.content = {108, 150, 208, 194};
    const SurfaceId popup = backend_->createSurface(settings);
    backend_->setVisible(popup, true);
    const Window window = windowOf(popup);
    waitUntilViewable(window);
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(observer_, window, &attributes));
    // Override-redirect makes the server map and move the window directly, without asking a
    // manager, which is why its place can be compared exactly.
    EXPECT_TRUE(attributes.override_redirect);
    EXPECT_EQ(placeOnScreen(window), (Rect{108, 150, 208, 194}));

    backend_->setGeometry(popup, {20, 30, 60, 50}, {20, 30, 60, 50});
    waitUntil([&] { return placeOnScreen(window) == Rect{20, 30, 60, 50}; });
    backend_->setVisible(popup, false);
    waitUntil([&] {
        return XGetWindowAttributes(observer_, window, &attributes) &&
               attributes.map_state == IsUnmapped;
    });
    // Hiding also unmaps the window, just as minimizing does. The wait lets a wrong report arrive
    // before the loop looks for one.
    drain(std::chrono::milliseconds(100));
    for (const Event& e : events_)
        EXPECT_NE(e.type, Event::Type::Minimized) << "the core hid it itself";
}

// An open menu must learn of clicks outside it, so that it can close. The test clicks on another
// client's window and on the owner, first with the popup open and then, for the other client, with
// it closed.
TEST_F(X11Backend, OpenPopupHoldsThePointer) {
    const SurfaceId owner = showMain({100, 100, 400, 300});
    const Window other =
        XCreateSimpleWindow(observer_, DefaultRootWindow(observer_), 700, 500, 100, 100, 0, 0, 0);
    // Without this selection the server would not send the observer the click, and the last part
    // of the test could not tell that it arrived.
    XSelectInput(observer_, other, ButtonPressMask);
    XMapWindow(observer_, other);
    XSync(observer_, False);

    SurfaceSettings settings;
    settings.kind = SurfaceKind::Popup;
    settings.owner = owner;
    settings.frame = settings.content = {108, 150, 208, 194};
    const SurfaceId popup = backend_->createSurface(settings);
    backend_->setVisible(popup, true);
    waitUntilViewable(windowOf(popup));
    drain(std::chrono::milliseconds(100));
    clearEvents();

    // A click on another program reaches the menu, in the menu's coordinates.
    ASSERT_EQ(run("xdotool mousemove --sync 750 550 click 1"), 0);
    Event down = waitForType(Event::Type::ButtonDown, popup);
    // The popup's corner is (108, 150), so the click is at (642, 400), far outside its 100 by 44
    // pixels. Such coordinates can arrive only because the popup holds the pointer.
    EXPECT_EQ(down.x, 750 - 108);
    EXPECT_EQ(down.y, 550 - 150);
    // A click on the program's own window still goes to that window.
    ASSERT_EQ(run("xdotool mousemove --sync 120 250 click 1"), 0);
    down = waitForType(Event::Type::ButtonDown, owner);
    // The point (120, 250) lies below the popup's bottom edge 194 but inside the owner, whose
    // corner is (100, 100), hence (20, 150).
    EXPECT_EQ(down.x, 20);
    EXPECT_EQ(down.y, 150);

    // Once the menu is closed, the other program has its clicks back.
    backend_->setVisible(popup, false);
    // Gives the backend its turn, so that the pointer is free again before the next click;
    // otherwise that click could still go to the popup.
    drain(std::chrono::milliseconds(100));
    clearEvents();
    ASSERT_EQ(run("xdotool mousemove --sync 750 550 click 1"), 0);
    XEvent pressed;
    // The check does not block and takes only a button press for this window, so the backend's
    // loop keeps turning until the click is there.
    waitUntil([&] { return XCheckTypedWindowEvent(observer_, other, ButtonPress, &pressed); });
    drain(std::chrono::milliseconds(100));
    for (const Event& e : events_) EXPECT_NE(e.type, Event::Type::ButtonDown);
    XDestroyWindow(observer_, other);
    XSync(observer_, False);
}

// The first frame is presented whole, to have known pixels on the screen. The second then shows
// whether the backend copies just the rectangles it is given.
TEST_F(X11Backend, PresentShowsTheDirtyRectanglesOnly) {
    const SurfaceId surface = showMain({50, 50, 250, 170});
    const Window window = windowOf(surface);
    platform::Pixmap pixels = pattern(200, 120, 0x123456);
    backend_->present(surface, pixels, {pixels.bounds()});
    expectPixels(window, pixels, pixels.bounds());

    // The core changes two places but names only one as dirty.
    const platform::Pixmap before = pixels;
    pixels.fill({10, 20, 60, 50}, 0xBDFCFB);
    pixels.fill({150, 90, 160, 100}, 0xFF0000);
    // Only the 50 by 30 block is named; the 10 by 10 block at (150, 90) is changed in the buffer
    // but left out of the list.
    backend_->present(surface, pixels, {{10, 20, 60, 50}});
    platform::Pixmap expected = before;
    // Built from the old frame plus the named block. A backend that copied the whole buffer would
    // show 0xFF0000 at (150, 90) and fail; one that copied nothing would fail inside the named
    // block.
    expected.fill({10, 20, 60, 50}, 0xBDFCFB);
    expectPixels(window, expected, expected.bounds());
}

TEST_F(X11Backend, ExposureIsRepairedFromTheLastFrameWithoutTheCore) {
    const SurfaceId surface = showMain({50, 50, 250, 170});
    const Window window = windowOf(surface);
    const platform::Pixmap pixels = pattern(200, 120, 0x654321);
    backend_->present(surface, pixels, {pixels.bounds()});
    expectPixels(window, pixels, pixels.bounds());
    // Showing a window for the first time may cause exposures of its own. They are taken and
    // dropped here, so that the loop at the end judges only what the cover causes.
    drain();
    clearEvents();

    // Another client's window covers part of ours and goes away again.
    const Window cover = XCreateSimpleWindow(observer_, DefaultRootWindow(observer_), 80, 70, 100,
                                             60, 0, 0, 0xFFFFFF);
    XSetWindowAttributes attributes;
    // Keeps any manager from framing or moving the cover. Only the field named in the mask of the
    // next call is read, so the rest of the struct needs no value.
    attributes.override_redirect = True;
    XChangeWindowAttributes(observer_, cover, CWOverrideRedirect, &attributes);
    XMapRaised(observer_, cover);
    XSync(observer_, False);
    // Keeps the cover up for a while with the backend running, so its window is really hidden in
    // that part: x 30 to 130 and y 20 to 80 in its own coordinates.
    drain(std::chrono::milliseconds(100));
    XDestroyWindow(observer_, cover);
    XSync(observer_, False);

    // Nothing is presented again after the cover goes, so the pixels can come back only from what
    // the backend or the server has kept.
    expectPixels(window, pixels, pixels.bounds());
    drain();
    for (const Event& e : events_)
        EXPECT_NE(e.type, Event::Type::Exposed) << "the retained frame covers the window";
}

// Resizing is done from the outside, as by a user. When the window grows, the program has to draw
// only the new area; when it shrinks, nothing is missing and nothing may be asked for.
TEST_F(X11Backend, GrowingExposesOnlyTheNewStripsAndShrinkingNothing) {
    const SurfaceId surface = showMain({50, 50, 150, 130});
    const Window window = windowOf(surface);
    const platform::Pixmap pixels = pattern(100, 80, 0x0F0F0F);
    backend_->present(surface, pixels, {pixels.bounds()});
    expectPixels(window, pixels, pixels.bounds());
    drain();
    clearEvents();

    // The user drags the border: the display resizes the window, not the core.
    XResizeWindow(observer_, window, 140, 100);
    XSync(observer_, False);
    const Event configured = waitForType(Event::Type::Configured, surface);
    // The corner stays at (50, 50), and the new size 140 by 100 gives the edges 190 and 150.
    EXPECT_EQ(configured.content, (Rect{50, 50, 190, 150}));
    // Exposures may come after the Configured event, so they are collected before the loop looks
    // at the list.
    drain();
    bool stripsExposed = false;
    for (const Event& e : events_) {
        if (e.type != Event::Type::Exposed) continue;
        stripsExposed = true;
        // The old content was 100 by 80, so a new strip starts at x 100 or beyond, or at y 80 or
        // below. An exposure of the whole window starts at (0, 0) and fails.
        EXPECT_TRUE(e.area.left >= 100 || e.area.top >= 80)
            << "exposed " << e.area.left << "," << e.area.top << " " << e.area.right << ","
            << e.area.bottom;
    }
    // Without this the loop above would also pass if no exposure came at all.
    EXPECT_TRUE(stripsExposed);
    // The old pixels stay where they were.
    platform::Pixmap grown = pixels;
    // Made as large as the window, because expectPixels captures the size of the expected image.
    // Only the old 100 by 80 area is compared, as nobody has drawn the strips.
    grown.resize(140, 100, 0);
    expectPixels(window, grown, pixels.bounds());

    clearEvents();
    XResizeWindow(observer_, window, 60, 50);
    XSync(observer_, False);
    EXPECT_EQ(waitForType(Event::Type::Configured, surface).content, (Rect{50, 50, 110, 100}));
    drain();
    for (const Event& e : events_) EXPECT_NE(e.type, Event::Type::Exposed);
}

// The server confirms a move to the program that asked for it as well. Passing that on would tell
// the core of its own change as if the user had made it.
TEST_F(X11Backend, OwnGeometryChangesAreNotReportedBack) {
    const SurfaceId surface = showMain({50, 50, 150, 130});
    drain();
    clearEvents();
    backend_->setGeometry(surface, {300, 200, 500, 350}, {300, 200, 500, 350});
    // Waits until the server has carried out the move, so that its confirmation is sent before the
    // check for events begins.
    waitUntil([&] { return placeOnScreen(windowOf(surface)) == Rect{300, 200, 500, 350}; });
    drain();
    for (const Event& e : events_) EXPECT_NE(e.type, Event::Type::Configured);
}

// The key is the virtual key, which stays the same with and without Shift; the character is what
// the key types, or 0 if it types nothing; the modifiers are those held when the key goes down.
struct KeyCase {
    const char* keys;  // as xdotool names them
    unsigned key;
    unsigned char character;
    unsigned modifiers;
};

TEST_F(X11Backend, KeysArriveWithTheirVirtualKeysAndCharacters) {
    const SurfaceId surface = showMain({50, 50, 250, 170});
    focus(windowOf(surface));
    // With Ctrl a letter gives its control character, the low five bits of its code: 'C' is 0x43
    // and gives 0x03, 'V' is 0x56 and gives 0x16. A modifier pressed alone has no modifiers, since
    // the state is the one before the press.
    const KeyCase cases[] = {
        {"a", 'A', 'a', 0},
        {"shift+a", 'A', 'A', platform::ShiftKey},
        {"1", '1', '1', 0},
        {"shift+1", '1', '!', platform::ShiftKey},
        {"ctrl+c", 'C', 0x03, platform::ControlKey},
        {"ctrl+v", 'V', 0x16, platform::ControlKey},
        {"alt+f", 'F', 'f', platform::AltKey},
        {"period", 0xBE, '.', 0},
        {"minus", 0xBD, '-', 0},
        {"BackSpace", 0x08, 0x08, 0},
        {"Delete", 0x2E, 0, 0},
        {"Left", 0x25, 0, 0},
        {"Right", 0x27, 0, 0},
        {"Up", 0x26, 0, 0},
        {"Down", 0x28, 0, 0},
        {"Home", 0x24, 0, 0},
        {"End", 0x23, 0, 0},
        {"Return", 0x0D, '\r', 0},
        {"KP_Enter", 0x0D, '\r', 0},
        {"Escape", 0x1B, 0x1B, 0},
        {"Tab", 0x09, '\t', 0},
        {"shift+Tab", 0x09, '\t', platform::ShiftKey},
        {"space", 0x20, ' ', 0},
        {"F1", 0x70, 0, 0},
        {"F10", 0x79, 0, 0},
        {"F12", 0x7B, 0, 0},
        {"alt+F4", 0x73, 0, platform::AltKey},
        {"Shift_L", 0x10, 0, 0},
        {"Control_L", 0x11, 0, 0},
        {"Alt_L", 0x12, 0, 0},
    };
    for (const KeyCase& c : cases) {
        ASSERT_EQ(run(std::string("xdotool key ") + c.keys), 0);
        // For a combination such as shift+a, xdotool presses Shift first. Matching on the key
        // passes over that event and the releases left from the case before.
        const Event down = waitForEvent([&](const Event& e) {
            return e.type == Event::Type::KeyDown && e.surface == surface && e.key == c.key;
        });
        EXPECT_EQ(down.character, c.character) << c.keys;
        EXPECT_EQ(down.modifiers, c.modifiers) << c.keys;
        // The release is searched after the press, as waitForEvent only goes forward, so a KeyUp
        // that came before its KeyDown would not count.
        const Event up = waitForEvent([&](const Event& e) {
            return e.type == Event::Type::KeyUp && e.surface == surface && e.key == c.key;
        });
        EXPECT_EQ(up.key, c.key) << c.keys;
    }
}

// Follows five characters from the keyboard to the program: a digit, three that Windows-1252 has,
// and one that it lacks, which must arrive as a key without a character.
TEST_F(X11Backend, TypedTextBecomesWindows1252OrIsRefused) {
    const SurfaceId surface = showMain({50, 50, 250, 170});
    focus(windowOf(surface));
    // These characters are missing from an ordinary US layout. The bound zhe is the small letter,
    // and Shift on the same key gives the capital that is typed.
    bindKeysyms({XK_eacute, XK_EuroSign, XK_Cyrillic_zhe, XK_onehalf});
    ASSERT_EQ(run("xdotool type '9\xC3\xA9\xE2\x82\xAC\xD0\x96\xC2\xBD'"), 0);
    // In the order typed: é is 0xE9, the euro sign is 0x80 and ½ is 0xBD. The Cyrillic letter has
    // no code there and gives 0, so it still takes its place in the list.
    const unsigned char expected[] = {'9', 0xE9, 0x80, 0, 0xBD};
    for (unsigned char character : expected) {
        // xdotool may hold Shift to reach a key's second level.
        const Event down = waitForEvent([&](const Event& e) {
            return e.type == Event::Type::KeyDown && e.surface == surface && e.key != 0x10;
        });
        EXPECT_EQ(down.character, character);
    }
}

// A dead key types nothing until the next key arrives. Acute with e must give é, 0xE9, and
// diaeresis with u must give ü, 0xFC.
TEST_F(X11Backend, DeadKeysComposeThroughTheInputMethod) {
    const SurfaceId surface = showMain({50, 50, 250, 170});
    focus(windowOf(surface));
    bindKeysyms({XK_dead_acute, XK_dead_diaeresis});
    ASSERT_EQ(run("xdotool key dead_acute e dead_diaeresis u"), 0);
    for (unsigned char character : {0xE9, 0xFC}) {
        // Only presses with a character count, so a press reported for the dead key itself, with
        // character 0, is passed over.
        const Event typed = waitForEvent([&](const Event& e) {
            return e.type == Event::Type::KeyDown && e.surface == surface && e.character != 0;
        });
        EXPECT_EQ(typed.character, character);
    }
}

TEST_F(X11Backend, MouseButtonsAndMotionUseSurfaceCoordinates) {
    const SurfaceId surface = showMain({100, 100, 400, 300});
    const Window window = windowOf(surface);
    for (int button = 1; button <= 3; ++button) {
        // Each round uses another point, (20, 16), (40, 17) and (60, 18), so the pointer really
        // moves and swapped or stale coordinates are noticed.
        const int x = 20 * button;
        const int y = 15 + button;
        ASSERT_EQ(
            run("xdotool mousemove --sync --window " + windowId(window) + " " + std::to_string(x) +
                " " + std::to_string(y) + " click " + std::to_string(button)),
            0);
        // Motion, press and release are awaited in the order in which they must come; waitForEvent
        // does not go back to an earlier event.
        const Event motion = waitForType(Event::Type::Motion, surface);
        EXPECT_EQ(motion.x, x);
        EXPECT_EQ(motion.y, y);
        const Event down = waitForType(Event::Type::ButtonDown, surface);
        EXPECT_EQ(down.button, button);
        EXPECT_EQ(down.x, x);
        EXPECT_EQ(down.y, y);
        const Event up = waitForType(Event::Type::ButtonUp, surface);
        EXPECT_EQ(up.button, button);
    }
    // The wheel is no button the program knows.
    ASSERT_EQ(run("xdotool click 4"), 0);
    ASSERT_EQ(run("xdotool click 1"), 0);
    // Button 4 is the wheel turned up. If it were reported as a press, that event would be the
    // first one found here and its button would not be 1.
    EXPECT_EQ(waitForType(Event::Type::ButtonDown, surface).button, 1);
}

// Two windows of the same backend hand the focus over, so each event must name the right surface.
// The waits also fix the order: the first window loses the focus before the second gains it.
TEST_F(X11Backend, FocusComesAndGoes) {
    const SurfaceId first = showMain({50, 50, 250, 170});
    const SurfaceId second = showMain({300, 50, 500, 170});
    focus(windowOf(first));
    waitForType(Event::Type::FocusIn, first);
    focus(windowOf(second));
    waitForType(Event::Type::FocusOut, first);
    waitForType(Event::Type::FocusIn, second);
}

// Sends the request that a manager sends when the user closes a window. It must reach the program
// as an event naming the surface, so that the program can decide what to do.
TEST_F(X11Backend, DeleteWindowRequestBecomesClose) {
    const SurfaceId surface = showMain({50, 50, 250, 170});
    const Window window = windowOf(surface);
    x11test::sendDeleteWindow(observer_, window);
    waitForType(Event::Type::Close, surface);
}

// How a manager says a window is minimized, or only out of sight.
struct ManagerStateCase {
    // Names the case in the messages of any failure, through SCOPED_TRACE.
    const char* name;
    long wmState;            // ICCCM WM_STATE while out of sight
    const char* netWmState;  // an _NET_WM_STATE entry while out of sight, if any
    // Whether the program must hear of it: one Minimized and one Restored if true, neither if
    // false.
    bool minimized;
};

// An unmapped window may be minimized, or just on another workspace, and only the manager's
// properties tell which. The cases cover both ways of saying minimized and two of saying that it
// is not.
TEST_F(X11Backend, MinimizeIsWhatTheManagerSaysNotEveryUnmap) {
    const ManagerStateCase cases[] = {
        {"iconified by ICCCM", IconicState, nullptr, true},
        {"hidden by EWMH", NormalState, "_NET_WM_STATE_HIDDEN", true},
        {"on another workspace", NormalState, nullptr, false},
        {"covered by another window", NormalState, "_NET_WM_STATE_BELOW", false},
    };
    const Atom wmState = XInternAtom(observer_, "WM_STATE", False);
    const Atom netWmState = XInternAtom(observer_, "_NET_WM_STATE", False);
    // The observer plays the manager: it sets the states, then unmaps and maps the window.
    auto setStates = [&](Window window, long state, const char* extra) {
        // Xlib takes 32-bit items as an array of long, whatever the size of long is. The second
        // item of WM_STATE is the icon window, and there is none.
        long value[2] = {state, None};
        XChangeProperty(observer_, window, wmState, wmState, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(value), 2);
        // Without an extra state the property is written with zero items, which also clears the
        // state of an earlier call.
        Atom atoms[1] = {extra ? XInternAtom(observer_, extra, False) : None};
        XChangeProperty(observer_, window, netWmState, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(atoms), extra ? 1 : 0);
        // The unmap comes from xdotool on another connection. The round trip makes sure that the
        // server has the states before that, as the backend judges the unmap by them.
        XSync(observer_, False);
    };
    for (const ManagerStateCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SurfaceId surface = showMain({50, 50, 250, 170});
        const Window window = windowOf(surface);
        // Starts from the state of a normally shown window, and the events this causes are
        // cleared, so that the count below covers just one hide and one show.
        setStates(window, NormalState, nullptr);
        drain(std::chrono::milliseconds(100));
        clearEvents();

        setStates(window, c.wmState, c.netWmState);
        ASSERT_EQ(run("xdotool windowunmap --sync " + windowId(window)), 0);
        // Waits only where a report is due, since for the other cases the wait would run to its
        // deadline and fail. A wrong report there is found by the count.
        if (c.minimized) waitForType(Event::Type::Minimized, surface);
        setStates(window, NormalState, nullptr);
        ASSERT_EQ(run("xdotool windowmap --sync " + windowId(window)), 0);
        if (c.minimized) waitForType(Event::Type::Restored, surface);
        drain();
        int reports = 0;
        // Each matching event adds 1. A minimize reported twice would give 3 and fail, although
        // both waits above were satisfied.
        for (const Event& e : events_)
            reports += e.type == Event::Type::Minimized || e.type == Event::Type::Restored;
        EXPECT_EQ(reports, c.minimized ? 2 : 0);
        // The surface goes before the next case opens its own, so a late event cannot be taken for
        // one of the new window.
        backend_->destroySurface(surface);
    }
}

// When the program hides its own window, a manager may set the same iconic state as for a
// minimize. The backend must remember who asked and stay silent, both on hiding and on showing
// again.
TEST_F(X11Backend, OwnHidingIsNotAMinimize) {
    const SurfaceId surface = showMain({50, 50, 250, 170});
    const Window window = windowOf(surface);
    backend_->setVisible(surface, false);
    // A manager marks a window it lets go of as withdrawn, or iconic on the way out.
    const Atom wmState = XInternAtom(observer_, "WM_STATE", False);
    // The observer again writes what a manager would: the state, and no icon window.
    long iconic[2] = {IconicState, None};
    XChangeProperty(observer_, window, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(iconic), 2);
    XSync(observer_, False);
    waitUntil([&] {
        XWindowAttributes attributes;
        return XGetWindowAttributes(observer_, window, &attributes) &&
               attributes.map_state == IsUnmapped;
    });
    // The state is still iconic here and the window unmapped, which is the combination that would
    // count as minimized if the user had caused it.
    drain();
    long normal[2] = {NormalState, None};
    XChangeProperty(observer_, window, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(normal), 2);
    XSync(observer_, False);
    backend_->setVisible(surface, true);
    waitUntilViewable(window);
    drain();
    // Nothing was cleared in this test, so the check covers all events since the window was first
    // shown.
    for (const Event& e : events_)
        EXPECT_TRUE(e.type != Event::Type::Minimized && e.type != Event::Type::Restored);
}

// The other program offers UTF-8, and the core gets Windows-1252. The expected text is a
// std::string with a length, because one case has a NUL in the middle: '1', 0, '2'.
struct PasteCase {
    const char* selection;
    const char* utf8;
    bool accepted;
    std::string text;
};

TEST_F(X11Backend, PasteReadsAnotherClientsSelection) {
    const PasteCase cases[] = {
        {"CLIPBOARD", "100", true, "100"},
        {"CLIPBOARD", "12345678901234567890", true, "12345678901234567890"},
        {"PRIMARY",
         "caf\xC3\xA9 \xE2\x82\xAC"
         "3",
         true,
         "caf\xE9 \x80"
         "3"},
        // A character outside Windows-1252 comes as NUL: the field refuses it if it keeps it.
        {"CLIPBOARD",
         "1\xD0\x96"
         "2",
         true,
         std::string("1\0"
                     "2",
                     3)},
    };
    for (const PasteCase& c : cases) {
        // The owner is a process of its own, as it must answer while this thread is inside
        // selectionText and cannot serve the request itself.
        const pid_t peer = x11test::startSelectionOwner(server_->display(), c.selection, c.utf8);
        ASSERT_GT(peer, 0);
        const platform::Selection which = std::string(c.selection) == "PRIMARY"
                                              ? platform::Selection::Primary
                                              : platform::Selection::Clipboard;
        // A value that no case expects, so a call that reports success without writing the text is
        // noticed.
        std::string text = "stale";
        EXPECT_EQ(backend_->selectionText(which, text), c.accepted) << c.utf8;
        if (c.accepted) {
            EXPECT_EQ(text, c.text);
        }
        ::kill(peer, SIGKILL);
        // Collects the killed process, so that none is left behind and the old owner is gone
        // before the next case starts one.
        waitpid(peer, nullptr, 0);
    }
}

TEST_F(X11Backend, PasteTakesALargeTextInPieces) {
    std::string text;
    // The text is a run of counting numbers, "0 1 2 ...", of at least 100000 characters. No
    // stretch repeats the one before, so a lost, doubled or swapped piece changes the result.
    for (int i = 0; text.size() < 100000; ++i) text += std::to_string(i) + " ";
    const pid_t peer = x11test::startSelectionOwner(server_->display(), "CLIPBOARD", text, 4096);
    ASSERT_GT(peer, 0);
    std::string pasted;
    EXPECT_TRUE(backend_->selectionText(platform::Selection::Clipboard, pasted));
    // No more than 64 KiB is read, far more than any field keeps.
    const std::string kept = text.substr(0, 64 * 1024);
    // Compares inside EXPECT_TRUE so that a failure prints the size and not 64 KiB of text. The
    // expected part is the first 65536 bytes.
    EXPECT_TRUE(pasted == kept) << pasted.size() << " bytes pasted";
    ::kill(peer, SIGKILL);
    waitpid(peer, nullptr, 0);
}

// Two ways to have no answer: an owner that exists but stays silent, and no owner at all. Both
// must give false, and the first must not hang the program.
TEST_F(X11Backend, PasteFromAGoneOwnerGivesUp) {
    // An owner that never answers: the wait is bounded.
    const Window silent =
        XCreateSimpleWindow(observer_, DefaultRootWindow(observer_), 0, 0, 1, 1, 0, 0, 0);
    // The observer owns the selection but runs no event loop while this thread is inside
    // selectionText, so the request stays unanswered.
    XSetSelectionOwner(observer_, XInternAtom(observer_, "CLIPBOARD", False), silent, CurrentTime);
    XSync(observer_, False);
    std::string text;
    EXPECT_FALSE(backend_->selectionText(platform::Selection::Clipboard, text));
    // The server drops the ownership when the owning window is destroyed, so the next call finds a
    // selection without an owner.
    XDestroyWindow(observer_, silent);
    XSync(observer_, False);
    EXPECT_FALSE(backend_->selectionText(platform::Selection::Clipboard, text));
}

// `served` is false for a target that the backend must refuse; `data` is then not looked at.
struct CopyCase {
    const char* target;
    const char* text;  // Windows-1252, as the core hands it over
    bool served;
    std::string data;
};

// Here the backend is the owner and the observer asks. For both selections each case is converted,
// read from the property and compared, and then the list of offered targets is checked.
TEST_F(X11Backend, CopyServesOtherClients) {
    const Window requestor =
        XCreateSimpleWindow(observer_, DefaultRootWindow(observer_), 0, 0, 1, 1, 0, 0, 0);
    // The property on the requestor's window into which the owner is asked to put the data.
    const Atom pasted = XInternAtom(observer_, "PASTED", False);
    const CopyCase cases[] = {
        {"UTF8_STRING", "97", true, "97"},
        {"UTF8_STRING", "caf\xE9 \x80", true, "caf\xC3\xA9 \xE2\x82\xAC"},
        {"STRING", "caf\xE9", true, "caf\xE9"},
        // STRING is Latin-1, which has no euro sign.
        {"STRING", "5\x80", false, ""},
        {"COMPOUND_TEXT", "97", false, ""},
    };
    for (const platform::Selection which :
         {platform::Selection::Clipboard, platform::Selection::Primary}) {
        const Atom selection = which == platform::Selection::Clipboard
                                   ? XInternAtom(observer_, "CLIPBOARD", False)
                                   : XA_PRIMARY;
        for (const CopyCase& c : cases) {
            // Set again for each case, so a new text must replace the one offered before.
            backend_->setSelectionText(which, c.text);
            XConvertSelection(observer_, selection, XInternAtom(observer_, c.target, False), pasted,
                              requestor, CurrentTime);
            // Sends the request to the server before the loop starts; the backend answers it while
            // waitUntil keeps its events flowing.
            XSync(observer_, False);
            XEvent reply;
            waitUntil([&] {
                return XCheckTypedWindowEvent(observer_, requestor, SelectionNotify, &reply);
            });
            // An owner refuses by naming no property in its reply. So a refusal is also an answer,
            // and the wait above ends in both cases.
            EXPECT_EQ(reply.xselection.property != None, c.served) << c.target << " " << c.text;
            // After a refusal the property may still hold the data of an earlier case, so it is
            // read only when the request was served.
            if (c.served) {
                EXPECT_EQ(property(requestor, "PASTED"), c.data) << c.target;
            }

            // The backend reads its own selection without a round trip.
            std::string own;
            // Holds for refused targets as well: the refusal concerns the other client, and the
            // text itself remains set.
            EXPECT_TRUE(backend_->selectionText(which, own));
            EXPECT_EQ(own, c.text);
        }

        XConvertSelection(observer_, selection, XInternAtom(observer_, "TARGETS", False), pasted,
                          requestor, CurrentTime);
        XSync(observer_, False);
        XEvent reply;
        waitUntil(
            [&] { return XCheckTypedWindowEvent(observer_, requestor, SelectionNotify, &reply); });
        ASSERT_NE(reply.xselection.property, None);
        // The answer to TARGETS is a list of atoms, which are 32-bit items. Only UTF8_STRING is
        // looked for, so the backend may offer more.
        const std::vector<unsigned long> targets = longs(requestor, "PASTED");
        EXPECT_NE(
            std::find(targets.begin(), targets.end(), XInternAtom(observer_, "UTF8_STRING", False)),
            targets.end());
    }

    // Once another client takes the selection, ours is not offered any more.
    XSetSelectionOwner(observer_, XA_PRIMARY, requestor, CurrentTime);
    XSync(observer_, False);
    // Lets the backend hear that it has lost the selection; until then it could still answer from
    // its own text.
    drain(std::chrono::milliseconds(100));
    std::string text = "stale";
    // The observer's window is the owner now and does not answer, so the call must fail instead of
    // giving back the text set above.
    EXPECT_FALSE(backend_->selectionText(platform::Selection::Primary, text));
    XDestroyWindow(observer_, requestor);
}

// Needs no server and so does not use the fixture. It covers a display that cannot be reached and
// a missing variable, and in both cases the message must tell the user which it was.
TEST(X11BackendWithoutDisplay, FailsNamingTheDisplay) {
    const char* saved = std::getenv("DISPLAY");
    // A copy, because setenv may invalidate the pointer that getenv returned.
    const std::string previous = saved ? saved : "";
    std::string error;

    // A display number with no server behind it.
    setenv("DISPLAY", ":4093", 1);
    EXPECT_FALSE(platform::openX11Backend(error));
    EXPECT_NE(error.find(":4093"), std::string::npos) << error;

    // With the variable gone there is no display to name, so the message must name the variable
    // itself. The old error is cleared first, as it could otherwise satisfy the check.
    unsetenv("DISPLAY");
    error.clear();
    EXPECT_FALSE(platform::openX11Backend(error));
    EXPECT_NE(error.find("DISPLAY"), std::string::npos) << error;

    // If the variable was not set before, leaving it unset is already the old state.
    if (saved) setenv("DISPLAY", previous.c_str(), 1);
}

// Losing the connection ends the whole process, so the backend runs in a child, and the parent
// judges its exit status and its message. The server is the test's own, since killing the shared
// one would break the rest of the suite.
TEST(X11BackendLosingTheServer, EndsTheProcessWithAMessage) {
    x11test::Xvfb server;
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;

    // One pipe tells the parent that the child's window is up; the other carries what the child
    // writes to standard error.
    int ready[2];
    int messages[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(messages), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(messages[1], STDERR_FILENO);
        setenv("DISPLAY", server.display().c_str(), 1);
        std::string openError;
        std::unique_ptr<Backend> backend = platform::openX11Backend(openError);
        // The child leaves with _exit, so it does not run the test program's exit handlers or
        // flush its buffers a second time. Status 100 marks a backend that did not open, which the
        // parent must not take for the expected end.
        if (!backend) _exit(100);
        SurfaceSettings settings;
        settings.frame = settings.content = {10, 10, 110, 110};
        backend->setVisible(backend->createSurface(settings), true);
        if (write(ready[1], "r", 1) != 1) _exit(101);
        Event event;
        // The timeout of -1 lets the child wait for as long as nothing comes, so it is the loss of
        // the server that ends the wait.
        while (backend->nextEvent(event, -1)) {
        }
        // Reached only if nextEvent returns false; the parent does not accept this status 0.
        _exit(0);
    }
    // The parent gives up its copies of the writing ends. Otherwise its reads would not see the
    // end of the data when the child is gone, and would wait forever.
    close(ready[1]);
    close(messages[1]);
    char signal = 0;
    // Blocks until the child has asked for its window to be shown. If the child ends early, the
    // read returns 0 and the test stops here.
    ASSERT_EQ(read(ready[0], &signal, 1), 1);
    // Give the child time to be waiting inside nextEvent.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Taken while the server still runs, for the comparison with the message at the end.
    const std::string display = server.display();
    server.kill();

    int status = 0;
    const auto deadline = Clock::now() + patience;
    pid_t done = 0;
    // With WNOHANG the result is 0 while the child runs and its process id once it has ended, so
    // the loop can also stop at the deadline.
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (done == 0) {
        ::kill(child, SIGKILL);
        // The child is collected after the kill too, so a failed test leaves no process behind.
        waitpid(child, &status, 0);
        FAIL() << "the process hung after the server went away";
    }
    // The process must end by an exit of its own and not by a signal, as a crash would not count
    // as a clean report to the user.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_NE(WEXITSTATUS(status), 100);

    std::string message;
    char buffer[256];
    ssize_t got = 0;
    // Reads until the child's end of the pipe is closed, which it is by now, as the child has
    // ended. The text can come in several parts and is joined.
    while ((got = read(messages[0], buffer, sizeof buffer)) > 0)
        message.append(buffer, static_cast<size_t>(got));
    close(messages[0]);
    close(ready[0]);
    EXPECT_NE(message.find("lost the connection"), std::string::npos) << message;
    // The message must name the display as well, so that the user can tell which server was lost.
    EXPECT_NE(message.find(display), std::string::npos) << message;
}

}  // namespace
