// X11 icons: _NET_WM_ICON with the icon at the square sizes panels and managers pick
// from, and a WM_HINTS pixmap and mask for managers that predate it.
#include "x11_display.h"

#include <cstdlib>

#include "icon_set.h"

namespace platform {

namespace {

// The size of the WM_HINTS pixmap: what older managers draw in their icon boxes.
constexpr int kHintIconSide = 48;

}  // namespace

void X11Backend::setIcon(SurfaceId id, const IconImage* icon) {
    Surface* surface = find(id);
    if (!surface) return;
    const std::vector<IconImage> set = icon ? windowIconSet(*icon) : std::vector<IconImage>{};
    if (set.empty()) {
        XDeleteProperty(display_, surface->window, netWmIcon_);
    } else {
        // Each image is its width, its height, then its pixels, row by row. Format 32 is
        // an array of long on this side, twice the pixels' size: it goes in pieces, so that
        // no copy of the whole set is made.
        std::vector<unsigned long> piece;
        int mode = PropModeReplace;
        auto send = [&] {
            XChangeProperty(display_, surface->window, netWmIcon_, XA_CARDINAL, 32, mode,
                            reinterpret_cast<unsigned char*>(piece.data()),
                            static_cast<int>(piece.size()));
            mode = PropModeAppend;
            piece.clear();
        };
        constexpr size_t pieceSize = 4096;
        piece.reserve(pieceSize);
        for (const IconImage& image : set) {
            piece.push_back(static_cast<unsigned long>(image.width));
            piece.push_back(static_cast<unsigned long>(image.height));
            for (uint32_t argb : image.argb) {
                if (piece.size() == pieceSize) send();
                piece.push_back(argb);
            }
        }
        send();
    }
    if (surface->kind != SurfaceKind::Popup) {
        releaseIconPixmaps(*surface);
        for (const IconImage& image : set)
            if (image.width == kHintIconSide) makeIconPixmaps(*surface, image);
        setWmHints(*surface);
    }
    XFlush(display_);
}

void X11Backend::makeIconPixmaps(Surface& surface, const IconImage& icon) {
    const auto width = static_cast<unsigned>(icon.width);
    const auto height = static_cast<unsigned>(icon.height);
    XImage* image = XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0,
                                 nullptr, width, height, 32, 0);
    if (!image) return;
    image->data =
        static_cast<char*>(std::malloc(static_cast<size_t>(image->bytes_per_line) * height));
    if (!image->data) {
        XDestroyImage(image);
        return;
    }
    // The pixmap has no alpha: the mask shows the pixels that are at least half opaque.
    Pixmap colours;
    colours.width = icon.width;
    colours.height = icon.height;
    colours.pixels.resize(icon.argb.size());
    const int maskStride = (icon.width + 7) / 8;
    std::vector<char> mask(static_cast<size_t>(maskStride) * icon.height, 0);
    for (int y = 0; y < icon.height; ++y) {
        for (int x = 0; x < icon.width; ++x) {
            const uint32_t argb = icon.argb[static_cast<size_t>(y) * icon.width + x];
            colours.at(x, y) = argb & 0xFFFFFF;
            // Bitmap data is least significant bit first.
            if ((argb >> 24) >= 0x80)
                mask[static_cast<size_t>(y) * maskStride + x / 8] |=
                    static_cast<char>(1 << (x % 8));
        }
    }
    copyPixels(image, colours, colours.bounds());
    surface.iconPixmap =
        XCreatePixmap(display_, root_, width, height, static_cast<unsigned>(depth_));
    XPutImage(display_, surface.iconPixmap, gc_, image, 0, 0, 0, 0, width, height);
    XDestroyImage(image);
    surface.iconMask = XCreateBitmapFromData(display_, root_, mask.data(), width, height);
}

void X11Backend::releaseIconPixmaps(Surface& surface) {
    if (surface.iconPixmap) XFreePixmap(display_, surface.iconPixmap);
    if (surface.iconMask) XFreePixmap(display_, surface.iconMask);
    surface.iconPixmap = 0;
    surface.iconMask = 0;
}

}  // namespace platform
