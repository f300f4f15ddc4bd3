// A real window manager with a taskbar on a test's private X server: IceWM, with a
// configuration folder of its own so that nothing of the user's is read.
#pragma once

#include <sys/types.h>

#include <string>

namespace x11test {

class IceWm {
  public:
    IceWm() = default;
    IceWm(const IceWm&) = delete;
    IceWm& operator=(const IceWm&) = delete;
    ~IceWm() { stop(); }

    // Starts the manager on `display` and waits until it has taken the screen.
    bool start(const std::string& display, std::string& error);
    void stop();

  private:
    pid_t pid_ = -1;
    std::string folder_;
};

}  // namespace x11test
