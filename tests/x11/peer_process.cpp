/*
 * Runs helper commands for the tests as child processes and collects what they print. The
 * constructor forks with a pipe on the child's standard output, and the waiting methods pull from
 * that pipe through read() into one growing buffer. says() searches the whole buffer while
 * nextLine() moves its own mark through it, so neither takes text from the other.
 */
#include "peer_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace x11test {

TemporaryFolder::TemporaryFolder() {
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
    char pattern[] = "/tmp/loquarn-peer-XXXXXX";
    if (mkdtemp(pattern) != nullptr) path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
}

PeerProcess::PeerProcess(const std::vector<std::string>& command,
                         const std::vector<std::string>& settings) {
    int out[2];
    // Close-on-exec drops both pipe ends in the command; the copy dup2 puts on standard output
    // lacks the flag and stays open.
    if (pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        // Has the kernel kill the child if the test dies before the destructor can.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(out[1], STDOUT_FILENO);
        for (const std::string& setting : settings) {
            // Splits at the first equals sign: A=b=c sets A to b=c.
            const size_t equals = setting.find('=');
            if (equals == std::string::npos)
                unsetenv(setting.c_str());
            else
                setenv(setting.substr(0, equals).c_str(), setting.c_str() + equals + 1, 1);
        }
        std::vector<char*> argv;
        for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    output_ = out[0];
}

PeerProcess::~PeerProcess() {
    // With pid_ still -1, kill would signal every process it may reach.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) close(output_);
}

bool PeerProcess::read(std::chrono::milliseconds wait) {
    pollfd readable{output_, POLLIN, 0};
    // A quiet wait counts as output still open, so callers go on until their own deadline.
    if (poll(&readable, 1, static_cast<int>(wait.count())) <= 0) return true;
    char buffer[256];
    const ssize_t got = ::read(output_, buffer, sizeof buffer);
    if (got <= 0) return false;
    printed_.append(buffer, static_cast<size_t>(got));
    return true;
}

bool PeerProcess::says(const std::string& word) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (printed_.find(word) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        if (!read(std::chrono::milliseconds(50))) return false;
    }
    return printed_.find(word) != std::string::npos;
}

bool PeerProcess::nextLine(std::string& line) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    size_t end = printed_.find('\n', lineStart_);
    while (end == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        if (!read(std::chrono::milliseconds(50))) return false;
        end = printed_.find('\n', lineStart_);
    }
    // An unfinished line stays buffered for a later call.
    if (end == std::string::npos) return false;
    line = printed_.substr(lineStart_, end - lineStart_);
    lineStart_ = end + 1;
    return true;
}

void PeerProcess::signal(int number) {
    if (pid_ > 0) kill(pid_, number);
}

PrivateBus::PrivateBus(const std::string& socket)
    : daemon_({"dbus-daemon", "--session", "--nofork", "--print-address=1",
               "--address=unix:path=" + socket}) {
    if (daemon_.says("unix:")) address_ = "unix:path=" + socket;
}

}  // namespace x11test
