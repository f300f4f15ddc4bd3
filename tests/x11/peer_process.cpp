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
    char pattern[] = "/tmp/loquarn-peer-XXXXXX";
    if (mkdtemp(pattern) != nullptr) path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
}

PeerProcess::PeerProcess(const std::vector<std::string>& command) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(out[1], STDOUT_FILENO);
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
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) close(output_);
}

bool PeerProcess::says(const std::string& word) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (printed_.find(word) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        pollfd readable{output_, POLLIN, 0};
        if (poll(&readable, 1, 50) <= 0) continue;
        char buffer[256];
        const ssize_t got = read(output_, buffer, sizeof buffer);
        if (got <= 0) return false;
        printed_.append(buffer, static_cast<size_t>(got));
    }
    return printed_.find(word) != std::string::npos;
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
