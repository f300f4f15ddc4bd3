// The displays and desktops the start-up is measured on: a watcher of first frames on a
// Wayland compositor (sway's own report of each window it maps), and private session and
// accessibility buses.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "bench.h"
#include "child_process.h"

namespace bench {

// Hears from sway of every window it maps: a window is mapped on its first buffer, so
// that is its first frame on the screen.
class SwayWatcher {
  public:
    // Runs swaymsg as a client of the sway that the environment names (SWAYSOCK). It may
    // take a moment to subscribe: see a first window through it before timing one.
    SwayWatcher();
    bool ready() const { return subscribed_; }
    // Forgets what was heard of earlier windows.
    void drain();
    // Waits until a window of `pid` is mapped; false if none came in time.
    bool waitFirstFrame(pid_t pid, Clock::time_point& shown);

  private:
    std::unique_ptr<ChildProcess> monitor_;
    bool subscribed_ = false;
};

// A session bus of its own, in a runtime folder of its own; with `accessibility`, the
// accessibility bus is started on it as a desktop session starts it.
class SessionBus {
  public:
    explicit SessionBus(bool accessibility);
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    bool ready() const { return !address_.empty(); }
    const std::string& address() const { return address_; }
    const std::string& runtimeFolder() const { return folder_; }

  private:
    std::string folder_;
    std::string address_;
    pid_t daemon_ = -1;
};

}  // namespace bench
