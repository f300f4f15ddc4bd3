// The program as its own process, started the way a person or a menu entry starts it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace x11test {

class ProgramProcess {
  public:
    // Starts `program` in `folder` on `display` (none when empty), with the rest of this
    // process's environment but its display settings (DISPLAY, WAYLAND_DISPLAY,
    // LOQUARN_BACKEND, LOQUARN_SCALE). Its standard error goes to a pipe.
    ProgramProcess(const std::string& program, const std::string& folder,
                   const std::string& display);
    // The same with `settings` ("NAME=value") in place of the display settings: a Wayland
    // compositor's, say.
    ProgramProcess(const std::string& program, const std::string& folder,
                   const std::vector<std::string>& settings);
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;
    // Kills the process if it still runs.
    ~ProgramProcess();

    pid_t pid() const { return pid_; }

    // Waits for the process to end; false if it still runs after `limit`.
    bool waitExit(int& status, std::chrono::milliseconds limit);

    // What the process has written to its standard error so far.
    std::string errorOutput();

  private:
    pid_t pid_ = -1;
    int errors_ = -1;
    bool exited_ = false;
};

}  // namespace x11test
