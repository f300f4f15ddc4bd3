// Pixels: two wl_shm buffers per surface, only the damaged rectangles copied and
// reported, and no commit before the compositor's frame callback says it showed the last.
#include <sys/mman.h>
#include <unistd.h>

#include "wayland_display.h"

namespace platform {
namespace wayland {

namespace {

// Gets the core's pixels to the compositor. present() stores the view and notes the changed areas,
// and commitPixels() brings a free buffer up to date and commits it. When the surface is not
// configured, a frame callback is pending or both buffers are busy, the damage stays in the
// Surface, and the frame and release events call commitPixels() again to send it.
Surface* surfaceOf(void* data) {
    return static_cast<Surface*>(data);
}

const wl_buffer_listener bufferListener = {
    [](void* data, wl_buffer* buffer) {
        for (Buffer& candidate : surfaceOf(data)->buffers)
            if (candidate.buffer == buffer) candidate.busy = false;
        surfaceOf(data)->backend->commitPixels(*surfaceOf(data));
    },
};

const wl_callback_listener frameListener = {
    [](void* data, wl_callback*, uint32_t) {
        surfaceOf(data)->backend->frameDone(*surfaceOf(data));
    },
};

void releaseBuffer(Buffer& buffer) {
    if (buffer.buffer) wl_buffer_destroy(buffer.buffer);
    if (buffer.data) munmap(buffer.data, buffer.size);
    buffer = Buffer{};
}

bool allocateBuffer(wl_shm* shm, Surface& surface, Buffer& buffer, int width, int height) {
    // The caller passes a buffer that is not busy. If a later step fails it stays empty, so the
    // next commit tries again.
    releaseBuffer(buffer);
    const int stride = width * 4;
    const size_t size = static_cast<size_t>(stride) * height;
    const int fd = memfd_create("loquarn-buffer", MFD_CLOEXEC);
    if (fd < 0) return false;
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
        close(fd);
        return false;
    }
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        close(fd);
        return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(size));
    buffer.buffer =
        wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive, and the mapping outlasts the descriptor, so both
    // handles can go now.
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_buffer_add_listener(buffer.buffer, &bufferListener, &surface);
    buffer.data = static_cast<uint32_t*>(data);
    buffer.size = size;
    buffer.width = width;
    buffer.height = height;
    // New memory holds none of the picture, so the first copy must cover it all.
    buffer.stale = {Rect{0, 0, width, height}};
    return true;
}

// The core's 0x00RRGGBB pixels are XRGB8888 in the host's order, as wl_shm wants them.
// The unused byte is set all the same: compositors that copy an opaque surface into an
// output with alpha (screenshots, some renderers) would otherwise make it transparent.
void copyArea(Buffer& buffer, const PixelView& pixels, const Rect& area) {
    // An area noted under a larger view may reach past this one: right edge 800 is cut to 640 when
    // the view is 640 wide.
    const Rect clipped = area.intersect(pixels.bounds());
    for (int y = clipped.top; y < clipped.bottom; ++y) {
        const Pixel* source = pixels.row(y) + clipped.left;
        uint32_t* target = buffer.data + static_cast<size_t>(y) * buffer.width + clipped.left;
        for (int x = 0; x < clipped.width(); ++x) target[x] = source[x] | 0xFF000000u;
    }
}

}  // namespace

void WaylandBackend::releaseBuffers(Surface& surface) {
    for (Buffer& buffer : surface.buffers) releaseBuffer(buffer);
}

void WaylandBackend::present(SurfaceId id, const PixelView& pixels,
                             const std::vector<Rect>& dirty) {
    Surface* surface = find(id);
    if (!surface || pixels.width <= 0 || pixels.height <= 0) return;
    surface->pixels = pixels;
    for (const Rect& area : dirty) {
        const Rect clipped = area.intersect(pixels.bounds());
        if (clipped.empty()) continue;
        surface->damage.push_back(clipped);
        // Damage is what the compositor has not been told; stale is what each buffer lacks. If R
        // went out in the second buffer and S follows in the first, the first copies R and S, but
        // only S is reported.
        for (Buffer& buffer : surface->buffers) buffer.stale.push_back(clipped);
    }
    commitPixels(*surface);
    wl_display_flush(display_);
}

void WaylandBackend::commitPixels(Surface& surface) {
    const PixelView* pixels = &surface.pixels;
    if (!surface.configured || !pixels->pixels || surface.frameCallback) return;
    // The first commit goes out even without damage, since it makes the surface appear.
    if (surface.shown && surface.damage.empty()) return;

    Buffer* chosen = nullptr;
    for (Buffer& buffer : surface.buffers)
        if (!buffer.busy && buffer.buffer && buffer.width == pixels->width &&
            buffer.height == pixels->height)
            chosen = &buffer;
    if (!chosen) {
        for (Buffer& buffer : surface.buffers)
            if (!buffer.busy && !chosen) chosen = &buffer;
        // Both are with the compositor: the next release commits what waits.
        if (!chosen) return;
        // On failure the damage is kept for a later attempt.
        if (!allocateBuffer(shm_, surface, *chosen, pixels->width, pixels->height)) return;
    }
    for (const Rect& area : chosen->stale) copyArea(*chosen, *pixels, area);
    chosen->stale.clear();

    // Scale, buffer and damage are pending state that the commit below applies together, so no
    // frame mixes old and new.
    if (surface.bufferScale != bufferScale()) {
        wl_surface_set_buffer_scale(surface.surface, bufferScale());
        surface.bufferScale = bufferScale();
    }
    applyViewport(surface, pixels->width, pixels->height);
    wl_surface_attach(surface.surface, chosen->buffer, 0, 0);
    if (surface.shown) {
        for (const Rect& area : surface.damage)
            wl_surface_damage_buffer(surface.surface, area.left, area.top, area.width(),
                                     area.height());
    } else {
        wl_surface_damage_buffer(surface.surface, 0, 0, pixels->width, pixels->height);
    }
    surface.damage.clear();
    // Must be requested before the commit, as it belongs to the frame which that commit submits.
    surface.frameCallback = wl_surface_frame(surface.surface);
    wl_callback_add_listener(surface.frameCallback, &frameListener, &surface);
    wl_surface_commit(surface.surface);
    chosen->busy = true;
    surface.shown = true;
}

void WaylandBackend::frameDone(Surface& surface) {
    if (surface.frameCallback) wl_callback_destroy(surface.frameCallback);
    // Cleared first, or commitPixels() would take the frame as still pending and return.
    surface.frameCallback = nullptr;
    commitPixels(surface);
}

}  // namespace wayland
}  // namespace platform
