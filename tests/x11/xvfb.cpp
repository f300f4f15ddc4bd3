/*
 * Runs an X server as a child process and learns its display number through a pipe. Both start
 * methods go through launch, which forks, executes the server and blocks until the number arrives.
 * The shared state is pid_: positive while a child is still to be reaped, -1 otherwise, which
 * makes repeated stop and kill calls harmless.
 */
#include "xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace x11test {

namespace {

// Generous: a loaded two-core machine has taken over 20 s to start the server. A server
// that cannot start at all says so at once, by closing the pipe.
constexpr int startTimeoutMs = 60000;

void reap(pid_t pid) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

bool Xvfb::start(std::string& error, const std::string& screen) {
    return launch("Xvfb", {"-screen", "0", screen}, "", error);
}

bool Xvfb::startResizable(const std::string& host, std::string& error) {
    return launch("Xephyr", {"-screen", "1280x1024", "-resizeable"}, host, error);
}

bool Xvfb::launch(const char* program, const std::vector<std::string>& arguments,
                  const std::string& host, std::string& error) {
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
        if (!host.empty()) setenv("DISPLAY", host.c_str(), 1);
        // The write end stays open across exec, so its descriptor number can be passed on as an
        // argument.
        std::vector<std::string> words{program, "-displayfd", std::to_string(pipeFds[1])};
        words.insert(words.end(), arguments.begin(), arguments.end());
        for (const char* word : {"-nolisten", "tcp", "-noreset"}) words.push_back(word);
        std::vector<char*> argv;
        // These pointers lead into the strings of words, which must not change from here on.
        for (std::string& word : words) argv.push_back(&word[0]);
        argv.push_back(nullptr);
        execvp(program, argv.data());
        // Reached only if exec fails; exiting closes the pipe, and the parent's read then returns
        // 0.
        _exit(127);
    }
    // While the parent held this end, a dead server would never show as end of file.
    close(pipeFds[1]);
    pid_ = pid;

    // The server writes its display number once it listens, and closes nothing before.
    std::string number;
    bool complete = false;
    while (!complete) {
        pollfd readable{pipeFds[0], POLLIN, 0};
        // The time limit starts afresh for each byte.
        if (poll(&readable, 1, startTimeoutMs) <= 0) break;
        char c = 0;
        const ssize_t got = read(pipeFds[0], &c, 1);
        if (got <= 0) break;
        // A newline before any digit is skipped; "99\n" ends the loop with "99", giving display
        // ":99".
        if (c == '\n')
            complete = !number.empty();
        else
            number += c;
    }
    close(pipeFds[0]);
    if (!complete) {
        error = std::string(program) + " did not report a display number (is it installed?)";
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

bool Xvfb::running() {
    if (pid_ <= 0) return false;
    // Zero means the child has not ended; otherwise its pid is forgotten, since the system may
    // reuse it.
    if (waitpid(pid_, nullptr, WNOHANG) == 0) return true;
    pid_ = -1;
    return false;
}

void Xvfb::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    reap(pid_);
    pid_ = -1;
}

int runClients(const std::string& command) {
    return std::system(("export LC_ALL=C.UTF-8; " + command).c_str());
}

}  // namespace x11test
