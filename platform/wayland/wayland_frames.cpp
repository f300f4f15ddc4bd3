// Client-side decorations through libdecor, for compositors that draw no frames of their
// own (GNOME's, Weston): a title bar with its buttons around the main window and boxes.
#include <libdecor.h>

#include "keys.h"
#include "wayland_display.h"
#include "xdg-shell-client-protocol.h"

namespace platform {
namespace wayland {

namespace {

Surface* surfaceOf(void* data) {
    return static_cast<Surface*>(data);
}

// libdecor offers no frame without a maximize button but for a window that cannot be
// resized, which ours can: a window without a maximize box asks the compositor straight
// back to unmaximize it and keeps its size. That configure is left unanswered, so the
// frame never takes the maximized state; the compositor's next one is answered. Only the
// first must be answered whatever it says, to show the window at all.
bool refusedMaximize(libdecor_frame* frame, libdecor_configuration* configuration,
                     const Surface& surface) {
    libdecor_window_state state = LIBDECOR_WINDOW_STATE_NONE;
    if (surface.maximizable || !surface.configured ||
        !libdecor_configuration_get_window_state(configuration, &state) ||
        !(state & LIBDECOR_WINDOW_STATE_MAXIMIZED))
        return false;
    libdecor_frame_unset_maximized(frame);
    return true;
}

void frameConfigure(libdecor_frame* frame, libdecor_configuration* configuration, void* data) {
    Surface* surface = surfaceOf(data);
    WaylandBackend& backend = *surface->backend;
    if (refusedMaximize(frame, configuration, *surface)) return;
    int width = 0;
    int height = 0;
    if (!libdecor_configuration_get_content_size(configuration, frame, &width, &height)) {
        width = 0;
        height = 0;
    }
    backend.toplevelConfigured(*surface, width, height);
    libdecor_state* state =
        libdecor_state_new(std::max(1, backend.toSurface(surface->content.width())),
                           std::max(1, backend.toSurface(surface->content.height())));
    libdecor_frame_commit(frame, state, configuration);
    libdecor_state_free(state);
    surface->configured = true;
    backend.commitPixels(*surface);
}

void frameClose(libdecor_frame*, void* data) {
    Event event;
    event.type = Event::Type::Close;
    event.surface = surfaceOf(data)->id;
    surfaceOf(data)->backend->push(event);
}

void frameCommit(libdecor_frame*, void* data) {
    wl_surface_commit(surfaceOf(data)->surface);
}

void frameDismissPopup(libdecor_frame*, const char*, void*) {}

libdecor_frame_interface frameInterface = {frameConfigure, frameClose, frameCommit,
                                           frameDismissPopup};

}  // namespace

void WaylandBackend::showFrame(Surface& surface) {
    surface.frame = libdecor_decorate(libdecor_, surface.surface, &frameInterface, &surface);
    libdecor_frame_set_app_id(surface.frame, applicationId);
    libdecor_frame_set_title(surface.frame, text::utf8FromWindows1252(surface.title).c_str());
    if (!surface.resizable)
        libdecor_frame_unset_capabilities(
            surface.frame, static_cast<libdecor_capabilities>(LIBDECOR_ACTION_RESIZE |
                                                              LIBDECOR_ACTION_FULLSCREEN));
    if (surface.kind == SurfaceKind::Dialog) {
        libdecor_frame_unset_capabilities(surface.frame, LIBDECOR_ACTION_MINIMIZE);
        Surface* owner = find(surface.owner);
        if (owner && owner->frame) libdecor_frame_set_parent(surface.frame, owner->frame);
    }
    applySizeHints(surface);
    libdecor_frame_map(surface.frame);
}

void WaylandBackend::hideFrame(Surface& surface) {
    libdecor_frame_unref(surface.frame);
    surface.frame = nullptr;
}

void WaylandBackend::setFrameTitle(Surface& surface, const std::string& utf8) {
    libdecor_frame_set_title(surface.frame, utf8.c_str());
}

void WaylandBackend::setFrameSizeHints(Surface& surface, int minWidth, int minHeight, int maxWidth,
                                       int maxHeight) {
    libdecor_frame_set_min_content_size(surface.frame, minWidth, minHeight);
    libdecor_frame_set_max_content_size(surface.frame, maxWidth, maxHeight);
}

// A libdecor frame's window geometry starts at its title bar, above the drawn area.
void WaylandBackend::geometryOrigin(Surface& owner, int& x, int& y) {
    x = 0;
    y = 0;
    if (owner.frame) libdecor_frame_translate_coordinate(owner.frame, 0, 0, &x, &y);
}

xdg_surface* WaylandBackend::ownerXdgSurface(Surface& owner) {
    return owner.frame ? libdecor_frame_get_xdg_surface(owner.frame) : owner.xdgSurface;
}

// libdecor must know while a popup of ours holds the seat, so its own frame does not
// take the pointer from it.
void WaylandBackend::popupGrabbed(Surface& owner, bool grabbed) {
    if (!owner.frame) return;
    if (grabbed)
        libdecor_frame_popup_grab(owner.frame, seatName_.c_str());
    else
        libdecor_frame_popup_ungrab(owner.frame, seatName_.c_str());
}

}  // namespace wayland
}  // namespace platform
