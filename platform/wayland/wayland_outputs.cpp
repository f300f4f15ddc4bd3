// The outputs: the first one's mode is the screen, and the windows take the largest scale
// of the outputs they are on, following it as it changes and as they move.
#include <wayland-cursor.h>

#include <algorithm>

#include "wayland_display.h"

namespace platform {
namespace wayland {

namespace {

Output* outputOf(void* data) {
    return static_cast<Output*>(data);
}

const wl_output_listener outputListener = {
    [](void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
       int32_t) {},
    [](void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
        outputOf(data)->backend->outputMode(*outputOf(data), flags, width, height);
    },
    [](void* data, wl_output*) { outputOf(data)->backend->outputDone(*outputOf(data)); },
    [](void* data, wl_output* output, int32_t scale) {
        outputOf(data)->pendingScale = std::max(1, std::min(4, scale));
        // Before version 2 there is no done event: the scale holds at once.
        if (wl_output_get_version(output) < WL_OUTPUT_DONE_SINCE_VERSION)
            outputOf(data)->backend->outputDone(*outputOf(data));
    },
};

}  // namespace

void WaylandBackend::outputAdded(wl_registry* registry, uint32_t name, uint32_t version) {
    auto output = std::make_unique<Output>();
    output->backend = this;
    output->name = name;
    output->output = static_cast<wl_output*>(
        wl_registry_bind(registry, name, &wl_output_interface, std::min<uint32_t>(version, 3)));
    wl_output_add_listener(output->output, &outputListener, output.get());
    outputs_.push_back(std::move(output));
}

void WaylandBackend::outputRemoved(uint32_t name) {
    for (auto it = outputs_.begin(); it != outputs_.end(); ++it) {
        if ((*it)->name != name) continue;
        wl_output* gone = (*it)->output;
        for (auto& entry : surfaces_) {
            std::vector<wl_output*>& on = entry.second->outputs;
            on.erase(std::remove(on.begin(), on.end(), gone), on.end());
        }
        if (wl_output_get_version(gone) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
            wl_output_release(gone);
        else
            wl_output_destroy(gone);
        outputs_.erase(it);
        followOutputs();
        return;
    }
}

Output* WaylandBackend::findOutput(wl_output* output) {
    for (auto& candidate : outputs_)
        if (candidate->output == output) return candidate.get();
    return nullptr;
}

// The first output's current mode is the screen. A new one after the start (the user
// changed the resolution) is news for the core, as a new root size is on X11.
void WaylandBackend::outputMode(Output& output, uint32_t flags, int32_t width, int32_t height) {
    if (&output != outputs_.front().get()) return;
    if (!(flags & WL_OUTPUT_MODE_CURRENT) || width <= 0 || height <= 0) return;
    const Rect area{0, 0, width, height};
    if (area == screen_) return;
    screen_ = area;
    if (!started_) return;
    for (auto& entry : surfaces_) applySizeHints(*entry.second);
    Event event;
    event.type = Event::Type::ScreenChanged;
    event.area = screen();
    push(event);
}

void WaylandBackend::outputDone(Output& output) {
    if (output.pendingScale == output.scale && started_) return;
    output.scale = output.pendingScale;
    if (&output == outputs_.front().get()) {
        screenScale_ = output.scale;
        if (started_) {
            // The screen is as big as before in the output's pixels, not in ours.
            for (auto& entry : surfaces_) applySizeHints(*entry.second);
            Event event;
            event.type = Event::Type::ScreenChanged;
            event.area = screen();
            push(event);
        }
    }
    followOutputs();
}

// The screen in our device pixels: the output's layout size times our scale, which may
// differ from the output's own (LOQUARN_SCALE, or a window on another output).
Rect WaylandBackend::screen() const {
    return {0, 0, toDevice(screen_.width() / screenScale_), toDevice(screen_.height() / screenScale_)};
}

// The largest scale of the outputs any of our surfaces is on: text stays crisp on the
// densest. A window on none (hidden, or its output unplugged) keeps the scale it had.
// Where the compositor offers fractional scales, its preferred scale for each surface
// stands for the outputs': exact, 1.5 where an output's whole scale would say 2.
void WaylandBackend::followOutputs() {
    int largest = 0;
    for (auto& entry : surfaces_) {
        if (fractionalManager_ && viewporter_ && entry.second->preferredScale > 0) {
            largest = std::max(largest, entry.second->preferredScale);
            continue;
        }
        for (wl_output* on : entry.second->outputs)
            if (Output* output = findOutput(on))
                largest = std::max(largest, output->scale * DeviceScale::unit);
    }
    if (largest > 0) wantedScale_ = chosenDeviceScale(DeviceScale::fromUnits(largest));
}

// Handed out with nothing queued before it, so every event the core has was in the old
// scale and every later one is in the new. The core presents each surface afresh at the
// new scale; until then nothing of the old pixels may go out with the new buffer scale.
void WaylandBackend::takeScale(Event& event) {
    scale_ = wantedScale_;
    for (auto& entry : surfaces_) {
        Surface& surface = *entry.second;
        surface.pixels = PixelView{};
        surface.damage.clear();
    }
    // The pointer's image is the theme's at the new size.
    if (cursorTheme_) wl_cursor_theme_destroy(cursorTheme_);
    cursorTheme_ = nullptr;
    for (CursorImage& image : cursorImages_) image = CursorImage{};
    if (cursorSurface_) wl_surface_set_buffer_scale(cursorSurface_, cursorScale());
    if (Surface* under = find(pointerFocus_)) showCursor(under->pointerShape);
    event = Event{};
    event.type = Event::Type::ScaleChanged;
    event.scale = scale_;
}

}  // namespace wayland
}  // namespace platform
