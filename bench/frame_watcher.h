// A second client of the X server that sees the measured programs' windows appear and
// tells when their first frame is on the screen.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>

#include <string>

#include "bench.h"

namespace bench {

class FrameWatcher {
  public:
    explicit FrameWatcher(const std::string& displayName);
    ~FrameWatcher();
    FrameWatcher(const FrameWatcher&) = delete;
    FrameWatcher& operator=(const FrameWatcher&) = delete;

    // Connected, and the server has the DAMAGE and MIT-SHM extensions.
    bool ready() const { return display_ != nullptr && damageEvents_ >= 0; }
    Display* display() const { return display_; }

    // Waits until a top-level window created after the last drain shows the background
    // colour and black text: the first frame. Returns the window, or 0 on a timeout. The
    // window's contents are looked at only when the server reports drawing into it.
    Window waitFirstFrame(Clock::time_point& shown);

    // The centre of the pixels of one colour in the last look at the window.
    bool centreOf(unsigned long colour, int& x, int& y) const;

    // Forgets the windows of earlier runs and the events they caused.
    void drain();

  private:
    bool grab(Window window);
    bool showsFrame() const;
    void dropImage();

    Display* display_ = nullptr;
    Window root_ = 0;
    int damageEvents_ = -1;
    XImage* image_ = nullptr;
    XShmSegmentInfo segment_{};
};

}  // namespace bench
