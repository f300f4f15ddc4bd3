// The connection to the compositor: its globals, the output, the seat, and the event
// loop that turns protocol events into the core's events.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <wayland-cursor.h>

#include "wayland_backend.h"
#include "wayland_display.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"
#include "primary-selection-unstable-v1-client-protocol.h"
#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"

#include <libdecor.h>

namespace platform {
namespace wayland {

namespace {

WaylandBackend* self(void* data) {
    return static_cast<WaylandBackend*>(data);
}

const wl_registry_listener registryListener = {
    [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
        self(data)->globalAdded(registry, name, interface, version);
    },
    [](void* data, wl_registry*, uint32_t name) { self(data)->outputRemoved(name); },
};

// How long the compositor has to answer at start.
constexpr auto startWait = std::chrono::seconds(5);

const wl_callback_listener syncListener = {
    [](void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; },
};

const xdg_wm_base_listener wmBaseListener = {
    [](void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); },
};

const wl_seat_listener seatListener = {
    [](void* data, wl_seat*, uint32_t capabilities) { self(data)->seatCapabilities(capabilities); },
    [](void* data, wl_seat*, const char* name) { self(data)->seatName_ = name; },
};

void libdecorError(libdecor*, libdecor_error, const char* message) {
    std::fprintf(stderr, "loQuarn: window decorations failed: %s\n", message);
}

libdecor_interface libdecorInterface = {libdecorError};

// Since version 3 a client tells the compositor when it lets go of a keyboard or pointer.
void releaseKeyboard(wl_keyboard* keyboard) {
    if (wl_keyboard_get_version(keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
        wl_keyboard_release(keyboard);
    else
        wl_keyboard_destroy(keyboard);
}

void releasePointer(wl_pointer* pointer) {
    if (wl_pointer_get_version(pointer) >= WL_POINTER_RELEASE_SINCE_VERSION)
        wl_pointer_release(pointer);
    else
        wl_pointer_destroy(pointer);
}

uint32_t bindVersion(uint32_t offered, uint32_t wanted) {
    return offered < wanted ? offered : wanted;
}

}  // namespace

WaylandBackend::WaylandBackend(wl_display* display, std::string name)
    : display_(display), displayName_(std::move(name)) {
    xkb_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
}

WaylandBackend::~WaylandBackend() {
    while (!surfaces_.empty()) destroySurface(surfaces_.begin()->first);
    stopSelections();
    if (compose_) xkb_compose_state_unref(compose_);
    if (composeTable_) xkb_compose_table_unref(composeTable_);
    if (keyState_) xkb_state_unref(keyState_);
    if (keymap_) xkb_keymap_unref(keymap_);
    if (xkb_) xkb_context_unref(xkb_);
    if (cursorSurface_) wl_surface_destroy(cursorSurface_);
    if (cursorTheme_) wl_cursor_theme_destroy(cursorTheme_);
    if (keyboard_) releaseKeyboard(keyboard_);
    if (pointer_) releasePointer(pointer_);
    if (libdecor_) libdecor_unref(libdecor_);
    if (decorations_) zxdg_decoration_manager_v1_destroy(decorations_);
    if (fractionalManager_) wp_fractional_scale_manager_v1_destroy(fractionalManager_);
    if (viewporter_) wp_viewporter_destroy(viewporter_);
    if (wmBase_) xdg_wm_base_destroy(wmBase_);
    if (seat_) wl_seat_destroy(seat_);
    while (!outputs_.empty()) outputRemoved(outputs_.back()->name);
    if (shm_) wl_shm_destroy(shm_);
    if (compositor_) wl_compositor_destroy(compositor_);
    if (registry_) wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
}

void WaylandBackend::globalAdded(wl_registry* registry, uint32_t name, const char* interface,
                                 uint32_t version) {
    const std::string which = interface;
    if (which == wl_compositor_interface.name) {
        compositor_ = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, bindVersion(version, 4)));
    } else if (which == wl_shm_interface.name) {
        shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (which == wl_seat_interface.name && !seat_) {
        seat_ = static_cast<wl_seat*>(
            wl_registry_bind(registry, name, &wl_seat_interface, bindVersion(version, 5)));
        wl_seat_add_listener(seat_, &seatListener, this);
    } else if (which == wl_output_interface.name) {
        outputAdded(registry, name, version);
    } else if (which == xdg_wm_base_interface.name) {
        wmBase_ = static_cast<xdg_wm_base*>(
            wl_registry_bind(registry, name, &xdg_wm_base_interface, bindVersion(version, 2)));
        xdg_wm_base_add_listener(wmBase_, &wmBaseListener, this);
    } else if (which == zxdg_decoration_manager_v1_interface.name) {
        decorations_ = static_cast<zxdg_decoration_manager_v1*>(
            wl_registry_bind(registry, name, &zxdg_decoration_manager_v1_interface, 1));
    } else if (which == wl_data_device_manager_interface.name) {
        dataDeviceManager_ = static_cast<wl_data_device_manager*>(wl_registry_bind(
            registry, name, &wl_data_device_manager_interface, bindVersion(version, 3)));
    } else if (which == zwp_primary_selection_device_manager_v1_interface.name) {
        primaryManager_ = static_cast<zwp_primary_selection_device_manager_v1*>(wl_registry_bind(
            registry, name, &zwp_primary_selection_device_manager_v1_interface, 1));
    } else if (which == wp_viewporter_interface.name) {
        viewporter_ =
            static_cast<wp_viewporter*>(wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
    } else if (which == wp_fractional_scale_manager_v1_interface.name) {
        fractionalManager_ = static_cast<wp_fractional_scale_manager_v1*>(
            wl_registry_bind(registry, name, &wp_fractional_scale_manager_v1_interface, 1));
    }
}

// Keyboards and pointers come and go with the devices behind the seat.
void WaylandBackend::seatCapabilities(uint32_t capabilities) {
    const bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    const bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    if (keyboard && !keyboard_) {
        keyboard_ = wl_seat_get_keyboard(seat_);
        wl_keyboard_add_listener(keyboard_, &keyboardListener, this);
    } else if (!keyboard && keyboard_) {
        releaseKeyboard(keyboard_);
        keyboard_ = nullptr;
        keyboardFocus_ = 0;
        repeatKey_ = 0;
    }
    if (pointer && !pointer_) {
        pointer_ = wl_seat_get_pointer(seat_);
        wl_pointer_add_listener(pointer_, &pointerListener, this);
    } else if (!pointer && pointer_) {
        releasePointer(pointer_);
        pointer_ = nullptr;
        pointerFocus_ = 0;
    }
}

bool WaylandBackend::start(std::string& error) {
    // A socket that takes the connection but never answers, or answers with something else
    // than Wayland, is no compositor: it gets a bounded time, as a whole.
    const auto deadline = Clock::now() + startWait;
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &registryListener, this);
    // The first round trip names the globals, the second brings their first events.
    if (!roundtrip(deadline, error) || !roundtrip(deadline, error)) return false;
    // The first output's scale, as the compositor's settings give it, unless LOQUARN_SCALE
    // says otherwise; the outputs the window goes on decide it from then on.
    scale_ = wantedScale_ = chosenDeviceScale(std::max(1, std::min(4, screenScale_)));
    // Without viewports a buffer's scale is whole: a fraction asked for is rounded up, and
    // the compositor shrinks the buffer.
    if (!viewporter_ && !scale_.whole())
        scale_ = wantedScale_ = DeviceScale(cursorScale());
    if (!compositor_ || !shm_ || !wmBase_) {
        error = "the Wayland compositor \"" + displayName_ +
                "\" lacks wl_compositor, wl_shm or xdg_wm_base";
        return false;
    }
    // Without server-side decorations the window draws its own through libdecor.
    if (!decorations_) libdecor_ = libdecor_new(display_, &libdecorInterface);
    startSelections();
    if (!roundtrip(deadline, error)) return false;
    started_ = true;
    return true;
}

// wl_display_roundtrip with a deadline: the compositor's answer to a sync, with every
// event before it handled.
bool WaylandBackend::roundtrip(Clock::time_point deadline, std::string& error) {
    bool answered = false;
    wl_callback* sync = wl_display_sync(display_);
    wl_callback_add_listener(sync, &syncListener, &answered);
    bool lost = false;
    while (!answered && !lost) {
        if (!prepareConnection()) {
            lost = true;
            break;
        }
        if (answered) {
            wl_display_cancel_read(display_);
            break;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            wl_display_cancel_read(display_);
            break;
        }
        std::vector<pollfd> fds{{wl_display_get_fd(display_), POLLIN, 0}};
        bool sourceWorked = false;
        lost = !waitOnConnection(fds, static_cast<int>(left.count()) + 1, false, sourceWorked);
    }
    wl_callback_destroy(sync);
    if (answered) return true;
    const int code = wl_display_get_error(display_);
    if (lost || code != 0)
        error = "the Wayland compositor \"" + displayName_ +
                "\" ended the connection or spoke no Wayland at start" +
                (code != 0 ? std::string(" (") + std::strerror(code) + ")" : std::string());
    else
        error =
            "the Wayland compositor \"" + displayName_ + "\" did not answer within " +
            std::to_string(std::chrono::duration_cast<std::chrono::seconds>(startWait).count()) +
            " seconds";
    return false;
}

// Handles the events already read, sends what is queued, and makes the connection ready
// for a read; false when it is lost.
bool WaylandBackend::prepareConnection() {
    while (wl_display_prepare_read(display_) != 0)
        if (wl_display_dispatch_pending(display_) < 0) return false;
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(display_);
        return false;
    }
    return true;
}

// Waits at most `waitMs` (-1 forever) on the prepared connection, which is fds[0], on the
// other descriptors in `fds` and on the copies being served; then reads and handles what
// the compositor sent and writes to the pipes that take more. False when the connection
// is lost. `withSource` lets the wait source (the accessibility bridge) join in.
bool WaylandBackend::waitOnConnection(std::vector<pollfd>& fds, int waitMs, bool withSource,
                                      bool& sourceWorked) {
    const size_t own = fds.size();
    watchOutgoing(fds, waitMs);
    if (withSource)
        sourceWorked = waitFor(fds.data(), fds.size(), waitMs);
    else
        poll(fds.data(), static_cast<nfds_t>(fds.size()), waitMs);
    driveOutgoing(fds.data() + own, fds.size() - own);
    const bool readable = fds[0].revents & (POLLIN | POLLHUP | POLLERR);
    fds.resize(own);
    if (readable) {
        if (wl_display_read_events(display_) < 0) return false;
    } else {
        wl_display_cancel_read(display_);
    }
    return wl_display_dispatch_pending(display_) >= 0;
}

Surface* WaylandBackend::find(SurfaceId surface) {
    auto it = surfaces_.find(surface);
    return it == surfaces_.end() ? nullptr : it->second.get();
}

Surface* WaylandBackend::findBySurface(wl_surface* surface) {
    if (!surface) return nullptr;
    for (auto& entry : surfaces_)
        if (entry.second->surface == surface) return entry.second.get();
    return nullptr;
}

bool WaylandBackend::nextEvent(Event& event, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    for (;;) {
        if (!queue_.empty()) {
            event = std::move(queue_.front());
            queue_.pop_front();
            return true;
        }
        if (wantedScale_ != scale_ && !lost_) {
            takeScale(event);
            return true;
        }
        if (lost_) {
            // Nothing more can come; the core ends the program on the lost display. Told
            // once, it is not told again by calls that may return empty-handed.
            if (lostReported_ && timeoutMs >= 0) return false;
            lostReported_ = true;
            event = Event{};
            event.type = Event::Type::DisplayLost;
            event.message =
                "lost the connection to the Wayland compositor \"" + displayName_ + "\"";
            // A compositor that ends the connection over a protocol error says which.
            const wl_interface* interface = nullptr;
            uint32_t id = 0;
            if (wl_display_get_error(display_) == EPROTO) {
                const uint32_t code = wl_display_get_protocol_error(display_, &interface, &id);
                if (interface)
                    event.message += std::string(" (protocol error ") + std::to_string(code) +
                                     " on " + interface->name + ")";
            }
            return true;
        }
        if (repeatKey_ != 0 && Clock::now() >= repeatAt_) {
            repeatDue();
            continue;
        }

        // Events already read are handled before waiting for more.
        if (!prepareConnection()) {
            lost_ = true;
            continue;
        }
        if (!queue_.empty()) {
            wl_display_cancel_read(display_);
            continue;
        }

        int wait = -1;
        if (timeoutMs >= 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            wait = std::max<int>(0, static_cast<int>(left.count()) + 1);
        }
        if (repeatKey_ != 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(repeatAt_ - Clock::now());
            const int untilRepeat = std::max<int>(0, static_cast<int>(left.count()) + 1);
            wait = wait < 0 ? untilRepeat : std::min(wait, untilRepeat);
        }
        std::vector<pollfd> fds{{wl_display_get_fd(display_), POLLIN, 0}};
        bool sourceWorked = false;
        if (!waitOnConnection(fds, wait, true, sourceWorked)) {
            lost_ = true;
            continue;
        }
        // The source's work may have posted messages: the layer looks at its queue first.
        if (sourceWorked && queue_.empty()) return false;
        if (queue_.empty() && timeoutMs >= 0 && Clock::now() >= deadline &&
            (repeatKey_ == 0 || Clock::now() < repeatAt_))
            return false;
    }
}

}  // namespace wayland

}  // namespace platform

platform::Backend* loquarnOpenWaylandBackend(std::string& error) {
    const char* variable = std::getenv("WAYLAND_DISPLAY");
    const std::string name = variable && *variable ? variable : "wayland-0";
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        error = "cannot connect to the Wayland compositor \"" + name + "\"";
        return nullptr;
    }
    auto backend = std::make_unique<platform::wayland::WaylandBackend>(display, name);
    if (!backend->start(error)) return nullptr;
    return backend.release();
}
