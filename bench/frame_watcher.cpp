// The first frame seen through DAMAGE: the watcher asks the server to report drawing into
// every new top-level window as soon as the window is created, before it can be mapped,
// and reads the window's pixels only after drawing, so it does not load the server while
// the measured program starts.
#include "frame_watcher.h"

#include <X11/Xutil.h>

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>

namespace bench {

namespace {

const unsigned long backgroundPixel = 0xBDFCFB;
constexpr auto patience = std::chrono::seconds(30);

int ignoreXErrors(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

FrameWatcher::FrameWatcher(const std::string& displayName) {
    display_ = XOpenDisplay(displayName.c_str());
    if (display_ == nullptr) return;
    XSetErrorHandler(ignoreXErrors);
    root_ = DefaultRootWindow(display_);
    int errors = 0;
    if (!XDamageQueryExtension(display_, &damageEvents_, &errors) || !XShmQueryExtension(display_))
        damageEvents_ = -1;
    XSelectInput(display_, root_, SubstructureNotifyMask);
    XSync(display_, True);
}

FrameWatcher::~FrameWatcher() {
    dropImage();
    if (display_ != nullptr) XCloseDisplay(display_);
}

Window FrameWatcher::waitFirstFrame(Clock::time_point& shown) {
    const Clock::time_point deadline = Clock::now() + patience;
    // The program's own windows: the ones with room for a frame. Windows of one pixel
    // (a selection owner's, say) are left alone.
    Window window = 0;
    while (Clock::now() < deadline) {
        bool drawn = false;
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == CreateNotify && window == 0 && event.xcreatewindow.parent == root_ &&
                event.xcreatewindow.width > 1 && event.xcreatewindow.height > 1) {
                window = event.xcreatewindow.window;
                XDamageCreate(display_, window, XDamageReportRawRectangles);
                // The window may have been drawn already if this client was slow to hear
                // of it; looking once now catches that.
                drawn = true;
            } else if (event.type == damageEvents_ + XDamageNotify &&
                       reinterpret_cast<XDamageNotifyEvent&>(event).drawable == window) {
                drawn = true;
            } else if (event.type == MapNotify && event.xmap.window == window) {
                drawn = true;
            }
        }
        if (window != 0 && drawn && grab(window) && showsFrame()) {
            shown = Clock::now();
            return window;
        }
        pollfd readable{ConnectionNumber(display_), POLLIN, 0};
        poll(&readable, 1, 100);
    }
    return 0;
}

bool FrameWatcher::centreOf(unsigned long colour, int& x, int& y) const {
    int left = image_ ? image_->width : 0, top = image_ ? image_->height : 0;
    int right = -1, bottom = -1;
    for (int row = 0; image_ && row < image_->height; ++row)
        for (int column = 0; column < image_->width; ++column)
            if ((XGetPixel(image_, column, row) & 0xFFFFFF) == colour) {
                left = std::min(left, column);
                right = std::max(right, column);
                top = std::min(top, row);
                bottom = std::max(bottom, row);
            }
    if (right < 0) return false;
    x = (left + right) / 2;
    y = (top + bottom) / 2;
    return true;
}

void FrameWatcher::drain() {
    XSync(display_, True);
}

bool FrameWatcher::grab(Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes) || attributes.map_state != IsViewable)
        return false;
    if (!image_ || image_->width != attributes.width || image_->height != attributes.height) {
        dropImage();
        image_ =
            XShmCreateImage(display_, attributes.visual, static_cast<unsigned>(attributes.depth),
                            ZPixmap, nullptr, &segment_, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height));
        if (image_ == nullptr) return false;
        segment_.shmid =
            shmget(IPC_PRIVATE, static_cast<size_t>(image_->bytes_per_line) * image_->height,
                   IPC_CREAT | 0600);
        segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
        segment_.readOnly = False;
        XShmAttach(display_, &segment_);
        shmctl(segment_.shmid, IPC_RMID, nullptr);
    }
    return XShmGetImage(display_, window, image_, 0, 0, AllPlanes) != 0;
}

bool FrameWatcher::showsFrame() const {
    bool background = false, text = false;
    for (int row = 0; row < image_->height && !(background && text); ++row) {
        for (int column = 0; column < image_->width; ++column) {
            unsigned long pixel = XGetPixel(image_, column, row) & 0xFFFFFF;
            background = background || pixel == backgroundPixel;
            text = text ||
                   ((pixel >> 16) < 0x40 && ((pixel >> 8) & 0xFF) < 0x40 && (pixel & 0xFF) < 0x40);
        }
    }
    return background && text;
}

void FrameWatcher::dropImage() {
    if (image_ == nullptr) return;
    XShmDetach(display_, &segment_);
    XDestroyImage(image_);
    shmdt(segment_.shmaddr);
    image_ = nullptr;
}

}  // namespace bench
