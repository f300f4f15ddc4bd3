// What the program asks of the compositor beyond a surface's place and look: the smallest
// size, minimizing, and the compositor's own move and resize. Compositors start those only
// for the serial of a pointer button (sway: the latest one), so that serial goes with them,
// or the last input's when no button was pressed yet.
#include <libdecor.h>

#include "wayland_display.h"
#include "xdg-shell-client-protocol.h"

namespace platform {
namespace wayland {

void WaylandBackend::setMinimumSize(SurfaceId id, int width, int height) {
    Surface* surface = find(id);
    if (!surface || surface->kind == SurfaceKind::Popup) return;
    surface->minWidth = width;
    surface->minHeight = height;
    applySizeHints(*surface);
    wl_display_flush(display_);
}

void WaylandBackend::startWindowOperation(SurfaceId id, WindowOperation operation) {
    const uint32_t serial = buttonSerial_ != 0 ? buttonSerial_ : inputSerial_;
    Surface* surface = find(id);
    if (!surface || surface->kind == SurfaceKind::Popup || (!surface->toplevel && !surface->frame))
        return;
    switch (operation) {
        case WindowOperation::Minimize:
            if (surface->frame)
                libdecor_frame_set_minimized(surface->frame);
            else
                xdg_toplevel_set_minimized(surface->toplevel);
            break;
        case WindowOperation::Move:
            if (!seat_) return;
            if (surface->frame)
                libdecor_frame_move(surface->frame, seat_, serial);
            else
                xdg_toplevel_move(surface->toplevel, seat_, serial);
            break;
        case WindowOperation::Size:
            if (!seat_) return;
            if (surface->frame)
                libdecor_frame_resize(surface->frame, seat_, serial,
                                      LIBDECOR_RESIZE_EDGE_BOTTOM_RIGHT);
            else
                xdg_toplevel_resize(surface->toplevel, seat_, serial,
                                    XDG_TOPLEVEL_RESIZE_EDGE_BOTTOM_RIGHT);
            break;
    }
    wl_display_flush(display_);
}

}  // namespace wayland
}  // namespace platform
