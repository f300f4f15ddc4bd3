// Programs the start-up and memory figures start as processes of their own, and what the
// kernel tells about them.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "bench.h"

namespace bench {

// A program started as its own process, with the time just before it was forked. Its
// standard output can be read through a pipe.
class ChildProcess {
  public:
    ChildProcess(const std::string& path, const std::vector<std::string>& arguments,
                 const std::string& folder, bool readOutput = false);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    Clock::time_point started() const { return started_; }

    // Waits for the process to end by itself; false if it still runs at `deadline`.
    bool waitExit(Clock::time_point deadline, rusage& usage);
    // The first line the process writes, or empty if none comes before `deadline`.
    std::string readLine(Clock::time_point deadline);

  private:
    pid_t pid_ = -1;
    int output_ = -1;
    Clock::time_point started_;
    bool reaped_ = false;
};

// A field of /proc/<pid>/status in kilobytes, or 0.
long statusKilobytes(pid_t pid, const std::string& field);
// The process's CPU time so far, user and system, in seconds.
double cpuSeconds(pid_t pid);
// Waits until the process sleeps, seen twice a little apart: it has handled all its input.
void waitAsleep(pid_t pid);
// How many shared libraries the process has mapped (the dynamic loader and vDSO apart).
int sharedLibraries(pid_t pid);

}  // namespace bench
