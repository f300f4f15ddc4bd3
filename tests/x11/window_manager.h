// A real window manager on a test's private X server: IceWM, with a taskbar and
// workspaces, or openbox, with a configuration folder of its own so that nothing of the
// user's is read.
#pragma once

#include <sys/types.h>

#include <string>

namespace x11test {

class WindowManager {
  public:
    enum class Kind { IceWm, Openbox };

    explicit WindowManager(Kind kind = Kind::IceWm) : kind_(kind) {}
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    ~WindowManager() { stop(); }

    // Starts the manager on `display` and waits until it has taken the screen.
    bool start(const std::string& display, std::string& error);
    void stop();

  private:
    Kind kind_;
    pid_t pid_ = -1;
    std::string folder_;
};

}  // namespace x11test
