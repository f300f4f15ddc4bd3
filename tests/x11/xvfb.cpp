#include "xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace x11test {

namespace {

// Generous: a loaded CI machine may take a while to start the server.
constexpr int startTimeoutMs = 20000;

void reap(pid_t pid) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

bool Xvfb::start(std::string& error, const std::string& screen) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        error = std::string("fork: ") + std::strerror(errno);
        close(pipeFds[0]);
        close(pipeFds[1]);
        return false;
    }
    if (pid == 0) {
        // The server must not outlive a test that crashes.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(pipeFds[0]);
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
        }
        const std::string fd = std::to_string(pipeFds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    pid_ = pid;

    // The server writes its display number once it listens, and closes nothing before.
    std::string number;
    bool complete = false;
    while (!complete) {
        pollfd readable{pipeFds[0], POLLIN, 0};
        if (poll(&readable, 1, startTimeoutMs) <= 0) break;
        char c = 0;
        const ssize_t got = read(pipeFds[0], &c, 1);
        if (got <= 0) break;
        if (c == '\n')
            complete = !number.empty();
        else
            number += c;
    }
    close(pipeFds[0]);
    if (!complete) {
        error = "Xvfb did not report a display number (is the xvfb package installed?)";
        kill();
        return false;
    }
    display_ = ":" + number;
    return true;
}

void Xvfb::stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    reap(pid_);
    pid_ = -1;
}

void Xvfb::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    reap(pid_);
    pid_ = -1;
}

}  // namespace x11test
