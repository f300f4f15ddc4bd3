// The program as its own process, started as a person starts it, with the display
// settings of one test: its standard error goes to a pipe the test reads.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace harness {

class ProgramProcess {
  public:
    // Runs `program` in `directory` with this process's environment, less every display
    // setting, plus `settings` ("NAME=value").
    ProgramProcess(const std::string& program, const std::string& directory,
                   const std::vector<std::string>& settings);
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    pid_t pid() const { return pid_; }

    // Waits for the process to end; false if it still runs after `limit`.
    bool waitExit(int& status, std::chrono::milliseconds limit);
    // What it wrote to standard error so far.
    std::string errorOutput();

  private:
    pid_t pid_ = -1;
    int errors_ = -1;
    bool exited_ = false;
};

}  // namespace harness
