// X11 pixels: the core's pixel buffers put on the window as they are where they have the
// server's format, or else copied into an XImage in that format (through shared memory
// where the server is on this machine).
#include "x11_display.h"
#include "x11_libraries.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

ChannelFormat channelOf(unsigned long mask) {
    ChannelFormat format;
    if (mask == 0) return format;
    while (!(mask & 1)) {
        mask >>= 1;
        ++format.shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++format.bits;
    }
    return format;
}

// A wider channel repeats the 8 bits below themselves, as many times as it takes: 0xFF
// becomes all ones (white stays white at 10 bits) and every level lands on the nearest of
// the wider ones, where a plain shift would leave each colour a little darker.
unsigned long scaleChannel(uint32_t value, const ChannelFormat& format) {
    unsigned long scaled = value >> (8 - std::min(format.bits, 8));
    for (int filled = 8; filled < format.bits; filled += 8)
        scaled = scaled << std::min(8, format.bits - filled) |
                 value >> (8 - std::min(8, format.bits - filled));
    return scaled << format.shift;
}

bool isLocalDisplay(const char* name) {
    return name[0] == ':' || std::strncmp(name, "unix:", 5) == 0;
}

}  // namespace

void X11Backend::initPixelFormat() {
    red_ = channelOf(visual_->red_mask);
    green_ = channelOf(visual_->green_mask);
    blue_ = channelOf(visual_->blue_mask);
    const uint32_t probe = 1;
    const bool hostLsbFirst = *reinterpret_cast<const unsigned char*>(&probe) == 1;
    fastPixels_ = visual_->red_mask == 0xFF0000 && visual_->green_mask == 0xFF00 &&
                  visual_->blue_mask == 0xFF &&
                  (ImageByteOrder(display_) == LSBFirst) == hostLsbFirst;

    // Shared memory only carries copies, which pixels in the server's format do without.
    // The segment is attached by the server, so it must run on this machine.
    if (!fastPixels_ && isLocalDisplay(DisplayString(display_))) {
        sharedMemory_ = x11libraries::sharedMemory();
        shmAvailable_ = sharedMemory_ && sharedMemory_->queryExtension(display_);
    }
}

void X11Backend::releaseImage(Surface& surface) {
    if (!surface.image) return;
    if (surface.usesShm) {
        sharedMemory_->detach(display_, &surface.shm);
        XSync(display_, False);
        shmdt(surface.shm.shmaddr);
        surface.image->data = nullptr;
    }
    XDestroyImage(surface.image);
    surface.image = nullptr;
    surface.usesShm = false;
}

bool X11Backend::allocateImage(Surface& surface, int width, int height) {
    releaseImage(surface);
    if (shmAvailable_) {
        XImage* image = sharedMemory_->createImage(
            display_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr, &surface.shm,
            static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (image) {
            surface.shm.shmid = shmget(
                IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
            void* address = surface.shm.shmid >= 0 ? shmat(surface.shm.shmid, nullptr, 0)
                                                   : reinterpret_cast<void*>(-1);
            if (address != reinterpret_cast<void*>(-1)) {
                surface.shm.shmaddr = image->data = static_cast<char*>(address);
                surface.shm.readOnly = False;
                lastX11Error = 0;
                sharedMemory_->attach(display_, &surface.shm);
                XSync(display_, False);
                // Once both sides are attached the segment goes away with the last of them.
                shmctl(surface.shm.shmid, IPC_RMID, nullptr);
                if (lastX11Error == 0) {
                    surface.image = image;
                    surface.usesShm = true;
                    return true;
                }
                shmdt(address);
            } else if (surface.shm.shmid >= 0) {
                shmctl(surface.shm.shmid, IPC_RMID, nullptr);
            }
            image->data = nullptr;
            XDestroyImage(image);
        }
        // The server could not attach our memory (another machine or namespace).
        shmAvailable_ = false;
    }
    XImage* image =
        XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                     static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (!image) return false;
    image->data =
        static_cast<char*>(std::malloc(static_cast<size_t>(image->bytes_per_line) * height));
    if (!image->data) {
        XDestroyImage(image);
        return false;
    }
    surface.image = image;
    return true;
}

void X11Backend::copyPixels(XImage* image, const PixelView& pixels, const Rect& area) {
    for (int y = area.top; y < area.bottom; ++y) {
        const Pixel* source = &pixels.pixels[static_cast<size_t>(y) * pixels.width + area.left];
        if (fastPixels_) {
            std::memcpy(image->data + static_cast<size_t>(y) * image->bytes_per_line +
                            static_cast<size_t>(area.left) * 4,
                        source, static_cast<size_t>(area.width()) * 4);
            continue;
        }
        for (int x = area.left; x < area.right; ++x) {
            const Pixel p = *source++;
            XPutPixel(image, x, y,
                      scaleChannel((p >> 16) & 0xFF, red_) | scaleChannel((p >> 8) & 0xFF, green_) |
                          scaleChannel(p & 0xFF, blue_));
        }
    }
}

void X11Backend::putImage(Surface& surface, const Rect& area) {
    if (surface.usesShm)
        sharedMemory_->putImage(display_, surface.window, gc_, surface.image, area.left, area.top,
                                area.left, area.top, static_cast<unsigned>(area.width()),
                                static_cast<unsigned>(area.height()), False);
    else
        XPutImage(display_, surface.window, gc_, surface.image, area.left, area.top, area.left,
                  area.top, static_cast<unsigned>(area.width()),
                  static_cast<unsigned>(area.height()));
}

// An image over the core's own pixels, which have the server's format: the request takes
// them from there, and the process holds no second copy of every window.
void X11Backend::presentDirectly(Surface& surface, const PixelView& pixels,
                                 const std::vector<Rect>& dirty) {
    // XImage has no read-only data; XPutImage only reads it.
    XImage* view = XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0,
                                reinterpret_cast<char*>(const_cast<Pixel*>(pixels.pixels)),
                                static_cast<unsigned>(pixels.width),
                                static_cast<unsigned>(pixels.height), 32, pixels.width * 4);
    if (!view) return;
    for (const Rect& area : dirty) {
        const Rect clipped = area.intersect(pixels.bounds());
        if (clipped.empty()) continue;
        XPutImage(display_, surface.window, gc_, view, clipped.left, clipped.top, clipped.left,
                  clipped.top, static_cast<unsigned>(clipped.width()),
                  static_cast<unsigned>(clipped.height()));
    }
    // The pixels belong to the core: the image must not free them.
    view->data = nullptr;
    XDestroyImage(view);
    surface.presented = pixels.bounds();
    XFlush(display_);
    noteShown(surface);
}

void X11Backend::present(SurfaceId id, const PixelView& pixels, const std::vector<Rect>& dirty) {
    Surface* surface = find(id);
    if (!surface || pixels.width <= 0 || pixels.height <= 0) return;
    if (fastPixels_) {
        presentDirectly(*surface, pixels, dirty);
        return;
    }
    if (!surface->image || surface->image->width != pixels.width ||
        surface->image->height != pixels.height) {
        if (!allocateImage(*surface, pixels.width, pixels.height)) return;
        copyPixels(surface->image, pixels, pixels.bounds());
    } else {
        for (const Rect& area : dirty)
            copyPixels(surface->image, pixels, area.intersect(pixels.bounds()));
    }
    for (const Rect& area : dirty) {
        const Rect clipped = area.intersect(pixels.bounds());
        if (!clipped.empty()) putImage(*surface, clipped);
    }
    // Shared memory may be written again only once the server has read it.
    if (surface->usesShm)
        XSync(display_, False);
    else
        XFlush(display_);
    noteShown(*surface);
}

void X11Backend::handleExpose(Surface& surface, const XExposeEvent& expose) {
    const Rect area{expose.x, expose.y, expose.x + expose.width, expose.y + expose.height};
    surface.exposed = true;
    const Rect kept = surface.image
                          ? area.intersect({0, 0, surface.image->width, surface.image->height})
                          : area.intersect(surface.presented);
    if (!kept.empty() && surface.image) {
        putImage(surface, kept);
        XFlush(display_);
        noteShown(surface);
    } else if (!kept.empty()) {
        Event event;
        event.type = Event::Type::Uncovered;
        event.surface = surface.id;
        event.area = kept;
        push(event);
    }
    // What lies beyond the last presented pixels has to be drawn by the core.
    const std::vector<Rect> missing =
        kept.empty() ? std::vector<Rect>{area}
                     : std::vector<Rect>{{kept.right, area.top, area.right, area.bottom},
                                         {area.left, kept.bottom, kept.right, area.bottom}};
    for (const Rect& lost : missing) {
        if (lost.empty()) continue;
        Event event;
        event.type = Event::Type::Exposed;
        event.surface = surface.id;
        event.area = lost;
        push(event);
    }
}

}  // namespace platform
