// The peers a test starts beside the program: a process it kills at the end (a bus daemon,
// a bus's owner), and a temporary folder for their sockets.
#pragma once

#include <sys/types.h>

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
// pipe that `says` reads.
class PeerProcess {
  public:
    explicit PeerProcess(const std::vector<std::string>& command);
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;
    // Waits up to 15 s for the process to print `word`; false when it did not.
    bool says(const std::string& word);
    void signal(int number);

  private:
    pid_t pid_ = -1;
    int output_ = -1;
    std::string printed_;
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
