// The X11 backend against a real X server (a private Xvfb), watched from a second
// connection and driven with real X input from xdotool: the fixture the backend's tests
// share, one file for each job of the backend.
// GoogleTest and the backend's interface come before Xlib, whose macros (None,
// FocusIn, FocusOut) would otherwise rewrite names in them.
#pragma once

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

namespace x11backendtest {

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

inline std::string windowId(unsigned long window) {
    return std::to_string(window);
}

inline int run(const std::string& command) {
    return x11test::runClients(command);
}

// Each suite starts its own server, and each test opens its own backend and observer on it.
// Whatever a helper reads from the backend is appended to events_, so an event met while waiting
// for something else stays there for a later waitForEvent, which reads on from seen_. A fatal
// assertion inside a helper ends only that helper: the test goes on unless it checks, as
// ASSERT_NO_FATAL_FAILURE does.
class X11Backend : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { startServer("1280x1024x24"); }
    // A private X server whose screen is `screen` (width x height x depth).
    static void startServer(const std::string& screen) {
        server_ = new x11test::Xvfb;
        std::string error;
        if (!server_->start(error, screen)) {
            // Kept for SetUp, which then fails each test with this text instead of letting it run
            // without a server.
            startError_ = error;
            return;
        }
        // Neither openX11Backend nor the xdotool commands are given a display name, so they must
        // find the private server through the environment.
        setenv("DISPLAY", server_->display().c_str(), 1);
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(startError_.empty()) << startError_;
        std::string error;
        backend_ = platform::openX11Backend(error);
        ASSERT_TRUE(backend_) << error;
        // Opened after the backend, so that the observer's error handler ends up on top and passes
        // errors of other connections on to the handler it replaced.
        observer_ = x11test::openObserver(server_->display());
        ASSERT_TRUE(observer_);
    }
    // GoogleTest calls this even when an assertion stopped SetUp, so backend_ and observer_ may
    // still be null.
    void TearDown() override {
        backend_.reset();
        if (observer_) x11test::closeObserver(observer_);
    }

    Window windowOf(SurfaceId surface) { return platform::x11WindowOf(*backend_, surface); }

    SurfaceId showMain(const Rect& content, const std::string& title = "loQuarn") {
        SurfaceSettings settings;
        settings.kind = SurfaceKind::Main;
        // The frame adds 8 pixels left, right and below and 31 above: content {50, 50, 250, 170}
        // gives {42, 19, 258, 178}.
        settings.frame = {content.left - 8, content.top - 31, content.right + 8,
                          content.bottom + 8};
        settings.content = content;
        settings.title = title;
        settings.resizable = settings.maximizable = settings.minimizable = true;
        const SurfaceId surface = backend_->createSurface(settings);
        backend_->setVisible(surface, true);
        // X refuses the input focus to a window that is not viewable, so a test may call focus()
        // on the result only after this wait.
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
        // The condition is tried before the clock, so one that already holds reads no event.
        // Events read here leave seen_ alone and can still be waited for.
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
            // The search passes over events for good: with Motion, KeyDown, KeyUp unread, waiting
            // for KeyUp moves seen_ past all three, and a later wait for that KeyDown times out.
            // Tests must therefore wait in the order in which events arrive.
            for (size_t i = seen_; i < events_.size(); ++i) {
                if (matches(events_[i])) {
                    seen_ = i + 1;
                    return events_[i];
                }
            }
            seen_ = events_.size();
            if (Clock::now() > deadline) {
                // ASSERT macros cannot be used in a function that returns a value, so the failure
                // is only recorded and the caller goes on with a default Event.
                ADD_FAILURE() << "expected event did not come";
                return Event{};
            }
            Event event;
            if (backend_->nextEvent(event, 20)) events_.push_back(event);
        }
    }

    // Takes every event that comes within a short while.
    void drain(std::chrono::milliseconds quiet = std::chrono::milliseconds(300)) {
        XSync(observer_, False);
        Event event;
        // The wait starts anew after each event: this ends only when nextEvent reports none, not
        // after a fixed total time.
        while (backend_->nextEvent(event, static_cast<int>(quiet.count())))
            events_.push_back(event);
        seen_ = events_.size();
    }

    Event waitForType(Event::Type type, SurfaceId surface) {
        return waitForEvent([&](const Event& e) { return e.type == type && e.surface == surface; });
    }

    void focus(Window window) {
        ASSERT_EQ(run("xdotool windowfocus --sync " + windowId(window)), 0);
        // This sees the server's focus, not the backend's event: a test that needs FocusIn must
        // still wait for it.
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
        // Searches from the highest keycode down and takes only keys with no keysym at any level.
        // The map has perKey entries for each keycode, starting at `first`.
        for (int code = last; code >= first && next != keysyms.end(); --code) {
            bool unused = true;
            for (int level = 0; level < perKey; ++level)
                unused = unused && map[(code - first) * perKey + level] == NoSymbol;
            if (!unused) continue;
            KeySym bound = *next++;
            XChangeKeyboardMapping(observer_, code, 1, &bound, 1);
        }
        XFree(map);
        XSync(observer_, False);
        // Checked after the map is freed, since a failed assertion returns from here at once.
        ASSERT_EQ(next, keysyms.end()) << "no unused keys";
        // The server tells its clients of each changed mapping; this lets the backend read that
        // news before the next key. It also marks all earlier events as seen.
        drain(std::chrono::milliseconds(100));
    }

    void clearEvents() {
        // Both go together: an old seen_ would make waitForEvent skip the first new events.
        events_.clear();
        seen_ = 0;
    }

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
            // A property of another format gives an empty string, just as a missing one does;
            // typeOut tells them apart, being None when the property is missing.
            if (format == 8) value.assign(reinterpret_cast<char*>(data), count);
            XFree(data);
        }
        if (typeOut) *typeOut = type;
        return value;
    }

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
                // Xlib hands over format 32 as an array of C longs, even where a long has 64 bits,
                // so the items must not be read as 4-byte integers.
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
        // Lives outside the lambda so that the last picture read is still there for the report
        // below.
        platform::Pixmap shown;
        auto matches = [&] {
            shown = x11test::readWindow(observer_, window, expected.width, expected.height);
            for (int y = area.top; y < area.bottom; ++y)
                for (int x = area.left; x < area.right; ++x)
                    if (shown.at(x, y) != expected.at(x, y)) return false;
            return true;
        };
        const auto deadline = Clock::now() + patience;
        while (!matches() && Clock::now() < deadline) {
            Event event;
            if (backend_->nextEvent(event, 20)) events_.push_back(event);
        }
        // The wait above does not fail by itself: this second pass does, and stops at the first
        // wrong pixel. The area excludes its right and bottom edges and must lie within
        // `expected`.
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                if (shown.at(x, y) != expected.at(x, y)) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex
                                  << shown.at(x, y) << ", expected " << expected.at(x, y);
                    return;
                }
    }

    static platform::Pixmap pattern(int width, int height, platform::Pixel seed) {
        platform::Pixmap pixels;
        pixels.resize(width, height, 0);
        // Each step right or down changes all three colour bytes, so a shifted picture shows: seed
        // 0x123456 gives 0x13375D at (1, 0) and 0x193757 at (0, 1). The mask keeps the top byte
        // zero.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.at(x, y) =
                    (seed + static_cast<platform::Pixel>(x * 0x010307 + y * 0x070301)) & 0xFFFFFF;
        return pixels;
    }

    static inline x11test::Xvfb* server_ = nullptr;
    static inline std::string startError_;
    std::unique_ptr<Backend> backend_;
    Display* observer_ = nullptr;
    std::vector<Event> events_;
    // Index in events_ of the first event that waitForEvent has not yet passed over.
    size_t seen_ = 0;
};

}  // namespace x11backendtest
