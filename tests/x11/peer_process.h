// The peers a test starts beside the program: a process it kills at the end (a bus daemon,
// a bus's owner, a selection owner), and a temporary folder for their sockets.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace x11test {

// A temporary folder, removed with its contents at the end; empty when none could be made.
class TemporaryFolder {
  public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// A command run as a child process, killed at the end; its standard output comes through a
// pipe that `says` and `nextLine` read.
class PeerProcess {
  public:
    // Each of `settings` is NAME=value, added to the command's environment in turn; a NAME
    // alone takes that variable out of it.
    explicit PeerProcess(const std::vector<std::string>& command,
                         const std::vector<std::string>& settings = {});
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;
    // Waits up to 15 s for the process to print `word`; false when it did not.
    bool says(const std::string& word);
    // Waits up to 15 s for the next whole line it prints, given without its newline; false
    // when none came.
    bool nextLine(std::string& line);
    void signal(int number);

  private:
    // Reads what the process printed, for up to `wait`; false once its output has ended.
    bool read(std::chrono::milliseconds wait);

    pid_t pid_ = -1;
    int output_ = -1;
    std::string printed_;
    size_t lineStart_ = 0;  // where in `printed_` the next line for nextLine starts
};

// A bus daemon of its own at "unix:path=" + `socket`, with the session bus's rules; empty
// address when it did not start.
class PrivateBus {
  public:
    explicit PrivateBus(const std::string& socket);
    const std::string& address() const { return address_; }

  private:
    PeerProcess daemon_;
    std::string address_;
};

}  // namespace x11test
