// The program as its own process, started the way a person or a menu entry starts it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace x11test {

class ProgramProcess {
  public:
    struct Options {
        std::vector<std::string> environment;  // NAME=value, added to the rest
        bool standardErrorClosed = false;      // else it goes to a pipe for errorOutput()
    };

    // Starts `program` in `folder` on `display` (none when empty), with the rest of this
    // process's environment but its display settings (DISPLAY, WAYLAND_DISPLAY,
    // LOQUARN_BACKEND, LOQUARN_SCALE). Its standard error goes to a pipe unless `options`
    // close it.
    ProgramProcess(const std::string& program, const std::string& folder,
                   const std::string& display, const Options& options);
    ProgramProcess(const std::string& program, const std::string& folder,
                   const std::string& display)
        : ProgramProcess(program, folder, display, Options{}) {}
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;
    // Kills the process if it still runs.
    ~ProgramProcess();

    pid_t pid() const { return pid_; }

    // Waits for the process to end; false if it still runs after `limit`. Once it has ended,
    // gives the same status again at once.
    bool waitExit(int& status, std::chrono::milliseconds limit);
    // Whether the process has not ended yet.
    bool running() {
        int status = 0;
        return !waitExit(status, std::chrono::milliseconds(0));
    }

    // What the process has written to its standard error since the last look.
    std::string errorOutput();
    // Waits until the process has written a whole line to its standard error; gives all it
    // wrote, which has no newline when `patience` ran out first.
    std::string waitErrorLine(std::chrono::milliseconds patience);

    // Its resident memory now and at its peak, in KiB, or -1 once it is gone.
    long residentKiB() const;
    long peakResidentKiB() const;
    // Lets the running process map only `headroomKiB` more than it maps now, as `ulimit -v`
    // would have; false when that cannot be set.
    bool limitAddressSpace(long headroomKiB);

  private:
    pid_t pid_ = -1;
    int errors_ = -1;
    bool exited_ = false;
    int status_ = 0;
};

// Waits until the process `pid` sleeps in poll() or a wait like it, as an event loop with
// nothing to do sleeps (in the same wait at two looks in a row); false when it has not
// done so within `patience`.
bool waitUntilPolling(pid_t pid, std::chrono::milliseconds patience);

}  // namespace x11test
