// The display backend: what the device-independent core needs from a display.
// A surface is one top-level window on the display; its pixels are what the core
// draws for that window inside its frame (the menu bar and the client area).
// Frame and caption belong to the display: a frame manager on X11, nothing headless.
// A backend speaks device pixels only: surface geometry, the pixels it presents and the
// positions in its events. The core works in 96-dpi units and converts at its calls.
#pragma once

#include <poll.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "boundary_table.h"
#include "device_units.h"
#include "geometry.h"

namespace platform {

using SurfaceId = uint32_t;

enum class SurfaceKind {
    Main,    // an ordinary top-level window with a frame and caption
    Popup,   // an open menu: no frame, placed exactly, above everything
    Dialog,  // a message box: framed, transient for its owner
};

struct SurfaceSettings {
    SurfaceKind kind = SurfaceKind::Main;
    SurfaceId owner = 0;  // the owner's surface for popups and dialogs, else 0
    Rect frame;           // the outer window rectangle in screen coordinates, frame included
    Rect content;         // the drawn area (menu bar and client) in screen coordinates
    std::string title;
    bool resizable = false;
    bool maximizable = false;
    bool minimizable = false;
};

// What the window menu asks the display to do with a top-level surface: minimize it, or
// let the user move or size it, as its window manager does when its own menu is used.
enum class WindowOperation { Minimize, Move, Size };

// The pointer shapes the core asks for: the arrow, and the I-beam over text.
enum class PointerShape { Arrow, IBeam };

// Modifier bits in Event::modifiers.
enum Modifier : unsigned { ShiftKey = 1, ControlKey = 2, AltKey = 4 };

struct Event {
    enum class Type {
        Close,       // the user asked to close the surface (close box, Alt+F4 by the manager)
        Exposed,     // pixels in `area` were lost and must be drawn again
        Uncovered,   // presented pixels in `area` were lost: present them again as they are
        Configured,  // the display moved or resized the surface: `content` is its new place
        Minimized,   // the display's window manager minimized (iconified) the surface
        Restored,    // the window manager brought a minimized surface back
        KeyDown,     // `key` is a virtual-key code, `character` the 8-bit character it types
        KeyUp,
        ButtonDown,  // `button`: 1 left, 2 middle, 3 right; `x`, `y` in surface pixels
        ButtonUp,
        Motion,
        PointerLeft,  // the pointer went off the surface
        FocusIn,
        FocusOut,
        DisplayLost,    // the display went away; `message` says why
        Destroyed,      // someone else destroyed the surface: it is gone from the display
        ScreenChanged,  // the screen took a new size: `area` is the new screen
        // The device scale is now `scale`. The backend's deviceScale() says so from the
        // moment nextEvent hands this out, and every later event is in the new scale.
        ScaleChanged,
        // The display publishes another accessibility bus address, or none any more.
        AccessibilityBusPublished,
    };
    Type type = Type::Close;
    SurfaceId surface = 0;
    Rect area;
    Rect content;
    int x = 0;
    int y = 0;
    int button = 0;
    unsigned key = 0;
    unsigned char character = 0;
    // The key as the display's keyboard map names it, for a screen reader: the keysym of the
    // key with its modifiers, and the XKB keycode (0 when the display gives none).
    unsigned keysym = 0;
    unsigned keycode = 0;
    unsigned modifiers = 0;
    DeviceScale scale;
    std::string message;
};

// A click on another program while a menu is open, which the core takes to close the
// menu: a press and release of the left button, given to the menu's surface `popup` (its
// drawn area is `content`), left of and above `left`, `top`, the top-left corner of all
// the display's surfaces. For a display that ends a menu's hold on the pointer.
inline std::vector<Event> clickAwayFromSurfaces(SurfaceId popup, const Rect& content, int left,
                                                int top) {
    Event event;
    event.surface = popup;
    event.x = left - 1 - content.left;
    event.y = top - 1 - content.top;
    event.button = 1;
    event.type = Event::Type::ButtonDown;
    std::vector<Event> click{event};
    event.type = Event::Type::ButtonUp;
    click.push_back(event);
    return click;
}

enum class Selection { Clipboard, Primary };

// Work that must run on the layer's thread while it waits for the display: the accessibility
// bridge's GLib main context, for one. No thread is added for it; instead each backend's wait
// watches the source's descriptors beside its own and lets the source dispatch afterwards.
// A backend that waits with poll() does it all by calling Backend::waitFor; one that waits
// some other way calls prepare, waits on the descriptors and its own wake-up, then dispatch.
class WaitSource {
  public:
    virtual ~WaitSource() = default;
    // Before a wait: appends the descriptors to watch to `fds` and may shorten `timeoutMs`
    // (-1 waits forever).
    virtual void prepare(std::vector<pollfd>& fds, int& timeoutMs) = 0;
    // After the wait, exactly once for every prepare: `fds` points at the entries prepare
    // appended, with their revents filled in. Returns whether it did any work; that work
    // may have posted messages or changed windows, so the wait should end without an event.
    virtual bool dispatch(pollfd* fds, size_t count) = 0;
};

class Backend {
  public:
    virtual ~Backend() = default;

#define DISPLAY_OPERATION LOQUARN_INTERFACE_METHOD
#include "display_operations.h"
#undef DISPLAY_OPERATION

    // Takes the next event. Waits at most `timeoutMs` milliseconds, forever when it is
    // negative; returns false when none came in time.
    virtual bool nextEvent(Event& event, int timeoutMs) = 0;

    // The source nextEvent serves while it waits; null, the default, for none.
    virtual void setWaitSource(WaitSource* source) {
        waitSource_ = source;
    }
    WaitSource* waitSource() const {
        return waitSource_;
    }

  protected:
    // For nextEvent: polls the backend's own descriptors together with the wait source's for
    // at most `timeoutMs` (-1 forever), then lets the source dispatch. Returns true when the
    // source did work: nextEvent should then return false, so that the layer looks at its
    // queue again. Without a source this is a plain poll.
    bool waitFor(pollfd* own, size_t count, int timeoutMs) {
        if (waitSource_ == nullptr) {
            poll(own, static_cast<nfds_t>(count), timeoutMs);
            return false;
        }
        std::vector<pollfd> fds(own, own + count);
        waitSource_->prepare(fds, timeoutMs);
        poll(fds.data(), static_cast<nfds_t>(fds.size()), timeoutMs);
        std::copy_n(fds.begin(), count, own);
        return waitSource_->dispatch(fds.data() + count, fds.size() - count);
    }

  private:
    WaitSource* waitSource_ = nullptr;
};

// The device scale for a display of `dpi` dots per inch: dpi / 96 to the nearest quarter,
// the steps desktops offer (120 dpi 1.25, 144 dpi 1.5, 168 dpi 1.75, 192 dpi 2), from 1 to 4.
// Inline, so that a backend library needs nothing of the core's.
inline DeviceScale scaleForDpi(double dpi) {
    const double quarters = dpi / 24.0 + 0.5;
    if (!(quarters >= 4)) return 1;
    if (quarters >= 16) return 4;
    return DeviceScale::fromUnits(static_cast<int>(quarters) * DeviceScale::unit / 4);
}

// A scale written as people write it: a whole number from 1 to 4 or one of its quarters
// (1.25, 1.5, 1.75, 2, ..., 4), read the same in every locale. False for anything else.
inline bool parseDeviceScale(const char* text, DeviceScale& scale) {
    if (text == nullptr || text[0] < '1' || text[0] > '4') return false;
    const int whole = text[0] - '0';
    int quarters = 0;
    const char* rest = text + 1;
    if (*rest == '.') {
        ++rest;
        const char* fractions[] = {"0", "00", "25", "5", "50", "75"};
        const int values[] = {0, 0, 1, 2, 2, 3};
        bool known = false;
        for (int i = 0; i < 6 && !known; ++i) {
            const char* f = fractions[i];
            int n = 0;
            while (f[n] != '\0' && rest[n] == f[n]) ++n;
            if (f[n] == '\0' && rest[n] == '\0') {
                known = true;
                quarters = values[i];
                rest += n;
            }
        }
        if (!known) return false;
    }
    if (*rest != '\0' || (whole == 4 && quarters > 0)) return false;
    scale = DeviceScale::fromUnits((whole * 4 + quarters) * DeviceScale::unit / 4);
    return true;
}

// The device scale LOQUARN_SCALE asks for, or `fromDisplay` when it is unset or holds
// anything else.
inline DeviceScale chosenDeviceScale(DeviceScale fromDisplay) {
    DeviceScale chosen;
    return parseDeviceScale(std::getenv("LOQUARN_SCALE"), chosen) ? chosen : fromDisplay;
}

// The backend in use, installed by the start-up or by a test.
Backend& backend();
void installBackend(std::unique_ptr<Backend> backend);
std::unique_ptr<Backend> removeBackend();

}  // namespace platform
