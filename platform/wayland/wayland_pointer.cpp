// The pointer: enter and leave, motion and buttons in device pixels, and its shape (the
// arrow, or the I-beam over text) from the user's cursor theme.
#include <linux/input-event-codes.h>
#include <wayland-cursor.h>

#include <cstdlib>

#include "wayland_display.h"

namespace platform {
namespace wayland {

namespace {

WaylandBackend* self(void* data) {
    return static_cast<WaylandBackend*>(data);
}

}  // namespace

const wl_pointer_listener pointerListener = {
    [](void* data, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
        self(data)->pointerEntered(serial, surface, wl_fixed_to_double(x), wl_fixed_to_double(y));
    },
    [](void* data, wl_pointer*, uint32_t, wl_surface* surface) {
        self(data)->pointerLeft(surface);
    },
    [](void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
        self(data)->pointerMoved(wl_fixed_to_double(x), wl_fixed_to_double(y));
    },
    [](void* data, wl_pointer*, uint32_t serial, uint32_t, uint32_t button, uint32_t state) {
        self(data)->pointerButton(serial, button, state);
    },
    [](void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {},
    [](void*, wl_pointer*) {},
    [](void*, wl_pointer*, uint32_t) {},
    [](void*, wl_pointer*, uint32_t, uint32_t) {},
    [](void*, wl_pointer*, uint32_t, int32_t) {},
};

// A shape's first image from the user's cursor theme, at the device scale, as
// XCURSOR_THEME and XCURSOR_SIZE choose it; the theme is read when first needed.
const WaylandBackend::CursorImage& WaylandBackend::cursorImage(PointerShape shape) {
    CursorImage& image = cursorImages_[shape == PointerShape::IBeam ? 1 : 0];
    if (image.loaded || !shm_) return image;
    image.loaded = true;
    if (!cursorTheme_) {
        const char* theme = std::getenv("XCURSOR_THEME");
        const char* sizeText = std::getenv("XCURSOR_SIZE");
        const int size = sizeText && std::atoi(sizeText) > 0 ? std::atoi(sizeText) : 24;
        cursorTheme_ = wl_cursor_theme_load(theme, size * cursorScale(), shm_);
        if (!cursorTheme_) return image;
    }
    const bool ibeam = shape == PointerShape::IBeam;
    wl_cursor* cursor = wl_cursor_theme_get_cursor(cursorTheme_, ibeam ? "xterm" : "left_ptr");
    if (!cursor) cursor = wl_cursor_theme_get_cursor(cursorTheme_, ibeam ? "text" : "default");
    if (!cursor || cursor->image_count == 0) return image;
    wl_cursor_image* first = cursor->images[0];
    image.buffer = wl_cursor_image_get_buffer(first);
    image.width = static_cast<int>(first->width);
    image.height = static_cast<int>(first->height);
    image.hotX = static_cast<int>(first->hotspot_x) / cursorScale();
    image.hotY = static_cast<int>(first->hotspot_y) / cursorScale();
    return image;
}

// Shows `shape` while the pointer is over one of our surfaces. Without a theme the
// compositor keeps whatever cursor it showed.
void WaylandBackend::showCursor(PointerShape shape) {
    const CursorImage& image = cursorImage(shape);
    if (!pointer_ || !image.buffer || !compositor_) return;
    if (!cursorSurface_) {
        cursorSurface_ = wl_compositor_create_surface(compositor_);
        wl_surface_set_buffer_scale(cursorSurface_, cursorScale());
    }
    wl_surface_attach(cursorSurface_, image.buffer, 0, 0);
    wl_surface_damage_buffer(cursorSurface_, 0, 0, image.width, image.height);
    wl_surface_commit(cursorSurface_);
    wl_pointer_set_cursor(pointer_, pointerSerial_, cursorSurface_, image.hotX, image.hotY);
}

void WaylandBackend::setPointerShape(SurfaceId id, PointerShape shape) {
    Surface* surface = find(id);
    if (!surface || surface->pointerShape == shape) return;
    surface->pointerShape = shape;
    if (pointerFocus_ == id) showCursor(shape);
}

void WaylandBackend::pointerEntered(uint32_t serial, wl_surface* wlSurface, double x, double y) {
    Surface* surface = findBySurface(wlSurface);
    // libdecor's frame parts are surfaces of ours too; they draw their own cursors.
    if (!surface) return;
    pointerFocus_ = surface->id;
    pointerSerial_ = serial;
    showCursor(surface->pointerShape);
    pointerMoved(x, y);
}

void WaylandBackend::pointerLeft(wl_surface* wlSurface) {
    Surface* surface = findBySurface(wlSurface);
    if (!surface) return;
    if (pointerFocus_ == surface->id) pointerFocus_ = 0;
    Event event;
    event.type = Event::Type::PointerLeft;
    event.surface = surface->id;
    push(event);
}

void WaylandBackend::pointerMoved(double x, double y) {
    if (pointerFocus_ == 0) return;
    Event event;
    event.type = Event::Type::Motion;
    event.surface = pointerFocus_;
    event.x = toDevice(x);
    event.y = toDevice(y);
    event.modifiers = modifiers();
    pointerX_ = event.x;
    pointerY_ = event.y;
    // Only the latest of a run of motions matters.
    if (!queue_.empty() && queue_.back().type == Event::Type::Motion &&
        queue_.back().surface == event.surface) {
        queue_.back() = event;
        return;
    }
    push(event);
}

void WaylandBackend::pointerButton(uint32_t serial, uint32_t button, uint32_t state) {
    inputSerial_ = serial;
    buttonSerial_ = serial;
    if (pointerFocus_ == 0) return;
    // The wheel and extra buttons are not used by the program.
    int number = 0;
    if (button == BTN_LEFT) number = 1;
    if (button == BTN_MIDDLE) number = 2;
    if (button == BTN_RIGHT) number = 3;
    if (number == 0) return;
    Event event;
    event.type =
        state == WL_POINTER_BUTTON_STATE_PRESSED ? Event::Type::ButtonDown : Event::Type::ButtonUp;
    event.surface = pointerFocus_;
    event.button = number;
    event.x = pointerX_;
    event.y = pointerY_;
    event.modifiers = modifiers();
    push(event);
}

}  // namespace wayland
}  // namespace platform
