// Surfaces and their xdg roles: toplevels for the main window and the boxes, popups with
// a grab for open menus, title, application id and size hints.
#include "keys.h"
#include "wayland_display.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"
#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"

namespace platform {
namespace wayland {

namespace {

Surface* surfaceOf(void* data) {
    return static_cast<Surface*>(data);
}

// The compositor says which outputs show the surface; the scale follows them.
const wl_surface_listener surfaceListener = {
    [](void* data, wl_surface*, wl_output* output) {
        // Outputs that libdecor bound for itself are not ours to follow.
        Surface* surface = surfaceOf(data);
        if (!surface->backend->findOutput(output)) return;
        surface->outputs.push_back(output);
        surface->backend->followOutputs();
    },
    [](void* data, wl_surface*, wl_output* output) {
        std::vector<wl_output*>& on = surfaceOf(data)->outputs;
        on.erase(std::remove(on.begin(), on.end(), output), on.end());
        surfaceOf(data)->backend->followOutputs();
    },
};

const xdg_surface_listener xdgSurfaceListener = {
    [](void* data, xdg_surface* role, uint32_t serial) {
        Surface* surface = surfaceOf(data);
        xdg_surface_ack_configure(role, serial);
        surface->configured = true;
        surface->backend->commitPixels(*surface);
    },
};

const xdg_toplevel_listener toplevelListener = {
    [](void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
        Surface* surface = surfaceOf(data);
        surface->backend->toplevelConfigured(*surface, width, height);
    },
    [](void* data, xdg_toplevel*) {
        Event event;
        event.type = Event::Type::Close;
        event.surface = surfaceOf(data)->id;
        surfaceOf(data)->backend->push(event);
    },
};

const xdg_popup_listener popupListener = {
    [](void* data, xdg_popup*, int32_t x, int32_t y, int32_t, int32_t) {
        Surface* surface = surfaceOf(data);
        surface->backend->popupConfigured(*surface, x, y);
    },
    [](void* data, xdg_popup*) {
        Surface* surface = surfaceOf(data);
        surface->backend->popupDismissed(*surface);
    },
};

const wp_fractional_scale_v1_listener fractionalScaleListener = {
    [](void* data, wp_fractional_scale_v1*, uint32_t scale) {
        Surface* surface = surfaceOf(data);
        surface->backend->preferredScaleChanged(*surface, static_cast<int>(scale));
    },
};

}  // namespace

// The compositor's scale for the surface, exact in 120ths: the windows follow the largest.
void WaylandBackend::preferredScaleChanged(Surface& surface, int units) {
    surface.preferredScale = units;
    followOutputs();
}

void WaylandBackend::applyViewport(Surface& surface, int deviceWidth, int deviceHeight) {
    if (!surface.viewport) return;
    const int width = viewports() ? std::max(1, toSurface(deviceWidth)) : 0;
    const int height = viewports() ? std::max(1, toSurface(deviceHeight)) : 0;
    if (width == surface.viewportWidth && height == surface.viewportHeight) return;
    // -1 unsets the destination: the buffer's scale sizes the surface again.
    wp_viewport_set_destination(surface.viewport, width > 0 ? width : -1,
                                height > 0 ? height : -1);
    surface.viewportWidth = width;
    surface.viewportHeight = height;
}

SurfaceId WaylandBackend::createSurface(const SurfaceSettings& settings) {
    auto surface = std::make_unique<Surface>();
    surface->backend = this;
    surface->id = nextId_++;
    surface->kind = settings.kind;
    surface->owner = settings.owner;
    surface->content = settings.content;
    surface->title = settings.title;
    surface->resizable = settings.resizable && settings.kind == SurfaceKind::Main;
    surface->maximizable = settings.maximizable && settings.kind == SurfaceKind::Main;
    surface->surface = wl_compositor_create_surface(compositor_);
    wl_surface_add_listener(surface->surface, &surfaceListener, surface.get());
    if (viewporter_) surface->viewport = wp_viewporter_get_viewport(viewporter_, surface->surface);
    if (fractionalManager_) {
        surface->fractionalScale =
            wp_fractional_scale_manager_v1_get_fractional_scale(fractionalManager_, surface->surface);
        wp_fractional_scale_v1_add_listener(surface->fractionalScale, &fractionalScaleListener,
                                            surface.get());
    }
    wl_surface_set_buffer_scale(surface->surface, bufferScale());
    surface->bufferScale = bufferScale();
    const SurfaceId id = surface->id;
    surfaces_[id] = std::move(surface);
    return id;
}

void WaylandBackend::destroySurface(SurfaceId id) {
    Surface* surface = find(id);
    if (!surface) return;
    hideRole(*surface);
    releaseBuffers(*surface);
    if (surface->fractionalScale) wp_fractional_scale_v1_destroy(surface->fractionalScale);
    if (surface->viewport) wp_viewport_destroy(surface->viewport);
    wl_surface_destroy(surface->surface);
    if (keyboardFocus_ == id) {
        keyboardFocus_ = 0;
        repeatKey_ = 0;
    }
    if (pointerFocus_ == id) pointerFocus_ = 0;
    surfaces_.erase(id);
    for (auto it = queue_.begin(); it != queue_.end();)
        it = it->surface == id ? queue_.erase(it) : it + 1;
    wl_display_flush(display_);
}

void WaylandBackend::setTitle(SurfaceId id, const std::string& title) {
    Surface* surface = find(id);
    if (!surface) return;
    surface->title = title;
    const std::string utf8 = text::utf8FromWindows1252(title);
    if (surface->toplevel) xdg_toplevel_set_title(surface->toplevel, utf8.c_str());
    if (surface->frame) setFrameTitle(*surface, utf8);
}

// Wayland has no window icon of its own: shells show the desktop file's icon, which
// they find through the application id.
void WaylandBackend::setIcon(SurfaceId, const IconImage*) {}

// A Wayland client cannot place its windows: only the size reaches the compositor, and
// the place stays what the core set.
void WaylandBackend::setGeometry(SurfaceId id, const Rect&, const Rect& content) {
    Surface* surface = find(id);
    if (!surface) return;
    const bool resized = content.width() != surface->content.width() ||
                         content.height() != surface->content.height();
    surface->content = content;
    if (resized) applySizeHints(*surface);
}

void WaylandBackend::setMaximizable(SurfaceId id, bool maximizable) {
    Surface* surface = find(id);
    if (!surface || surface->kind != SurfaceKind::Main) return;
    surface->maximizable = maximizable;
    applySizeHints(*surface);
}

// A fixed window has its size as both bounds. A resizable one that must not be
// maximized gets a largest size just under the output's, which shells read as "cannot
// be maximized" while the user may still drag its border.
void WaylandBackend::applySizeHints(Surface& surface) {
    if (surface.kind == SurfaceKind::Popup) return;
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    if (!surface.resizable) {
        minWidth = maxWidth = toSurface(surface.content.width());
        minHeight = maxHeight = toSurface(surface.content.height());
    } else {
        minWidth = toSurface(surface.minWidth);
        minHeight = toSurface(surface.minHeight);
        if (!surface.maximizable) {
            maxWidth = std::max(1, toSurface(screen().width()) - 1);
            maxHeight = std::max(1, toSurface(screen().height()) - 1);
        }
    }
    if (surface.toplevel) {
        xdg_toplevel_set_min_size(surface.toplevel, minWidth, minHeight);
        xdg_toplevel_set_max_size(surface.toplevel, maxWidth, maxHeight);
    }
    if (surface.frame) setFrameSizeHints(surface, minWidth, minHeight, maxWidth, maxHeight);
}

void WaylandBackend::setVisible(SurfaceId id, bool visible) {
    Surface* surface = find(id);
    if (!surface || surface->visible == visible) return;
    surface->visible = visible;
    if (visible)
        showRole(*surface);
    else
        hideRole(*surface);
    wl_display_flush(display_);
}

void WaylandBackend::showRole(Surface& surface) {
    surface.configured = false;
    if (surface.kind != SurfaceKind::Popup && usesFrames()) {
        showFrame(surface);
        return;
    }
    surface.xdgSurface = xdg_wm_base_get_xdg_surface(wmBase_, surface.surface);
    xdg_surface_add_listener(surface.xdgSurface, &xdgSurfaceListener, &surface);

    if (surface.kind == SurfaceKind::Popup) {
        Surface* owner = find(surface.owner);
        xdg_surface* parent = owner ? ownerXdgSurface(*owner) : nullptr;
        // Placed where the core put it, relative to the owner: below the menu bar, flipped
        // above or slid along when the output has no room there.
        // The anchor runs from the owner's top edge down to the menu's top (up, when the
        // core put the menu above the window), in the owner's window geometry, which a
        // libdecor frame moves by its title bar.
        int originX = 0;
        int originY = 0;
        if (owner) geometryOrigin(*owner, originX, originY);
        // Each place back in 96-dpi units first: at a fractional scale the difference of two
        // device places may fall a pixel short of theirs.
        const int dx =
            owner ? toSurface(surface.content.left) - toSurface(owner->content.left) : 0;
        const int dy = owner ? toSurface(surface.content.top) - toSurface(owner->content.top) : 0;
        xdg_positioner* positioner = xdg_wm_base_create_positioner(wmBase_);
        xdg_positioner_set_size(positioner, std::max(1, toSurface(surface.content.width())),
                                std::max(1, toSurface(surface.content.height())));
        xdg_positioner_set_anchor_rect(positioner, dx + originX, std::min(0, dy) + originY, 1,
                                       std::max(1, std::abs(dy)));
        // A popup level with its owner's top (the window menu) hangs from the rectangle's
        // top; one lower, from its bottom.
        xdg_positioner_set_anchor(positioner, dy > 0 ? XDG_POSITIONER_ANCHOR_BOTTOM_LEFT
                                                     : XDG_POSITIONER_ANCHOR_TOP_LEFT);
        xdg_positioner_set_gravity(positioner, XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT);
        xdg_positioner_set_constraint_adjustment(positioner,
                                                 XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X |
                                                     XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_Y |
                                                     XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_Y);
        surface.popup = xdg_surface_get_popup(surface.xdgSurface, parent, positioner);
        xdg_positioner_destroy(positioner);
        xdg_popup_add_listener(surface.popup, &popupListener, &surface);
        // An open menu holds the pointer and keyboard, as a captured window does on
        // Windows: a click anywhere else dismisses it.
        if (seat_) xdg_popup_grab(surface.popup, seat_, inputSerial_);
        if (owner) popupGrabbed(*owner, true);
    } else {
        surface.toplevel = xdg_surface_get_toplevel(surface.xdgSurface);
        xdg_toplevel_add_listener(surface.toplevel, &toplevelListener, &surface);
        xdg_toplevel_set_app_id(surface.toplevel, applicationId);
        xdg_toplevel_set_title(surface.toplevel, text::utf8FromWindows1252(surface.title).c_str());
        if (surface.kind == SurfaceKind::Dialog) {
            Surface* owner = find(surface.owner);
            if (owner && owner->toplevel)
                xdg_toplevel_set_parent(surface.toplevel, owner->toplevel);
        }
        applySizeHints(surface);
        if (decorations_) {
            surface.decoration =
                zxdg_decoration_manager_v1_get_toplevel_decoration(decorations_, surface.toplevel);
            zxdg_toplevel_decoration_v1_set_mode(surface.decoration,
                                                 ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
        }
    }
    // The first commit carries no buffer: the compositor answers with a configure.
    wl_surface_commit(surface.surface);
}

void WaylandBackend::hideRole(Surface& surface) {
    if (surface.frame) {
        hideFrame(surface);
    } else {
        if (surface.popup) {
            if (Surface* owner = find(surface.owner)) popupGrabbed(*owner, false);
            xdg_popup_destroy(surface.popup);
        }
        if (surface.decoration) zxdg_toplevel_decoration_v1_destroy(surface.decoration);
        if (surface.toplevel) xdg_toplevel_destroy(surface.toplevel);
        if (surface.xdgSurface) xdg_surface_destroy(surface.xdgSurface);
    }
    surface.popup = nullptr;
    surface.decoration = nullptr;
    surface.toplevel = nullptr;
    surface.xdgSurface = nullptr;
    surface.configured = false;
    if (surface.frameCallback) {
        wl_callback_destroy(surface.frameCallback);
        surface.frameCallback = nullptr;
    }
    // A null buffer unmaps; the next show starts again from a bare commit.
    wl_surface_attach(surface.surface, nullptr, 0, 0);
    wl_surface_commit(surface.surface);
    surface.shown = false;
}

// The compositor's size for a toplevel: zero leaves the choice to us. A fixed window
// keeps its size whatever is asked.
void WaylandBackend::toplevelConfigured(Surface& surface, int width, int height) {
    if (width <= 0 || height <= 0 || !surface.resizable) return;
    const Rect content{surface.content.left, surface.content.top,
                       surface.content.left + toDevice(width),
                       surface.content.top + toDevice(height)};
    if (content == surface.content) return;
    surface.content = content;
    Event event;
    event.type = Event::Type::Configured;
    event.surface = surface.id;
    event.content = content;
    push(event);
}

// Where the compositor put the popup, relative to its owner: the core hit-tests the
// menu there.
void WaylandBackend::popupConfigured(Surface& surface, int x, int y) {
    Surface* owner = find(surface.owner);
    if (!owner) return;
    int originX = 0;
    int originY = 0;
    geometryOrigin(*owner, originX, originY);
    const int left = toDevice(toSurface(owner->content.left) + x - originX);
    const int top = toDevice(toSurface(owner->content.top) + y - originY);
    if (left == surface.content.left && top == surface.content.top) return;
    surface.content =
        surface.content.offset(left - surface.content.left, top - surface.content.top);
    Event event;
    event.type = Event::Type::Configured;
    event.surface = surface.id;
    event.content = surface.content;
    push(event);
}

// The compositor ended the grab because the user clicked another program. The core
// closes a menu on a click outside it, so it gets one, away from all our windows.
void WaylandBackend::popupDismissed(Surface& surface) {
    int left = surface.content.left;
    int top = surface.content.top;
    for (const auto& entry : surfaces_) {
        left = std::min(left, entry.second->content.left);
        top = std::min(top, entry.second->content.top);
    }
    for (Event& event : clickAwayFromSurfaces(surface.id, surface.content, left, top))
        push(std::move(event));
}

}  // namespace wayland
}  // namespace platform
