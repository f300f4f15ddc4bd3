// The program as its own process on an X display, started as a person starts it: in the
// folder with Prime.ico, with the display named and nothing else of ours in its way.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace x11test {

class ProgramProcess {
  public:
    struct Options {
        std::vector<std::string> environment;  // NAME=value, added to this process's own
        bool standardErrorClosed = false;      // else it goes to a pipe for errorOutput()
    };

    // Starts the program on `display` (none when empty).
    ProgramProcess(const std::string& program, const std::string& directory,
                   const std::string& display, const Options& options);
    ProgramProcess(const std::string& program, const std::string& directory,
                   const std::string& display)
        : ProgramProcess(program, directory, display, Options{}) {}
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    pid_t pid() const { return pid_; }

    // Waits for the process to end; false if it still runs after `limit`.
    bool waitExit(int& status, std::chrono::milliseconds limit);
    std::string errorOutput();
    // Its resident memory now and at its peak, in KiB, or -1 once it is gone.
    long residentKiB() const;
    long peakResidentKiB() const;

  private:
    pid_t pid_ = -1;
    int errors_ = -1;
    bool exited_ = false;
};

}  // namespace x11test
