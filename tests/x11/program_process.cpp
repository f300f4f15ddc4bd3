/*
 * Starts the program as a child with a chosen environment and observes it from outside. Its
 * standard error arrives through a pipe, its end through waitpid, and its memory and sleep state
 * through /proc. The exit status is collected once and kept, and the destructor relies on that
 * record to know whether there is still a process to kill.
 */
#include "program_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

extern char** environ;

namespace x11test {

namespace {

// Finds a field of /proc/PID/status by comparing whole words, so the name must include its colon,
// as in "VmRSS:". Gives the number after it, or -1 when the file or the field is absent.
long statusField(pid_t pid, const std::string& name) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string field;
    while (status >> field) {
        if (field == name) {
            long kib = -1;
            status >> kib;
            return kib;
        }
    }
    return -1;
}

std::string readAll(const std::string& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Whether the process sleeps (state S) in a system call that waits for descriptors. Where
// /proc does not tell the call, the state alone answers.
bool sleepsPolling(pid_t pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    const std::string stat = readAll(proc + "/stat");
    // The state follows the command's name, which is in parentheses and may hold spaces.
    const size_t end = stat.rfind(')');
    // The last parenthesis is taken because the name may contain one itself. In "12 (a b) S 1" it
    // is at index 7, and the state is two further, at index 9.
    if (end == std::string::npos || end + 2 >= stat.size() || stat[end + 2] != 'S') return false;
    const std::string call = readAll(proc + "/syscall");
    // The file starts with the call's number when the process is blocked in one. Other text, such
    // as "running", means it is not waiting in a call; an empty read leaves the answer to the
    // state checked above.
    if (call.empty() || !std::isdigit(static_cast<unsigned char>(call[0]))) return call.empty();
    const long number = std::stol(call);
    // Some architectures lack the older calls, hence the conditions around them.
    for (const long waiting : {
#ifdef SYS_poll
             static_cast<long>(SYS_poll),
#endif
#ifdef SYS_select
             static_cast<long>(SYS_select),
#endif
#ifdef SYS_epoll_wait
             static_cast<long>(SYS_epoll_wait),
#endif
             static_cast<long>(SYS_ppoll), static_cast<long>(SYS_pselect6),
             static_cast<long>(SYS_epoll_pwait)})
        if (number == waiting) return true;
    return false;
}

}  // namespace

bool waitUntilPolling(pid_t pid, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    int seen = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        // One look could catch a brief sleep between two pieces of work, so any look that finds
        // the process busy starts the count again.
        seen = sleepsPolling(pid) ? seen + 1 : 0;
        if (seen == 2) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

ProgramProcess::ProgramProcess(const std::string& program, const std::string& folder,
                               const std::string& display, const Options& options) {
    // The session's display settings never reach the program, nor anything `options` sets
    // again: of two, the first would win.
    auto replaced = [&](const std::string& variable) {
        for (const char* name :
             {"DISPLAY=", "WAYLAND_DISPLAY=", "LOQUARN_BACKEND=", "LOQUARN_SCALE="})
            if (variable.rfind(name, 0) == 0) return true;
        // Compares names up to and including the equals sign, so a setting HOME=/x replaces HOME
        // but leaves HOMEPAGE alone.
        for (const std::string& setting : options.environment)
            if (variable.compare(0, setting.find('=') + 1, setting, 0, setting.find('=') + 1) == 0)
                return true;
        return false;
    };
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
        if (!replaced(*entry)) environment.push_back(*entry);
    if (!display.empty()) environment.push_back("DISPLAY=" + display);
    environment.insert(environment.end(), options.environment.begin(), options.environment.end());
    // These pointers lead into the strings of `environment`, which must not change from here until
    // execve. Building everything before the fork leaves the child only system calls to make.
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(&variable[0]);
    envp.push_back(nullptr);
    std::string path = program;
    char* argv[] = {&path[0], nullptr};

    int errors[2];
    if (pipe(errors) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (options.standardErrorClosed)
            close(STDERR_FILENO);
        else
            dup2(errors[1], STDERR_FILENO);
        close(errors[0]);
        close(errors[1]);
        // The codes 126 and 127 reach the test through waitExit, telling a folder that could not
        // be entered from a program that could not be started.
        if (chdir(folder.c_str()) != 0) _exit(126);
        execve(path.c_str(), argv, envp.data());
        _exit(127);
    }
    // While the parent held this write end, the pipe would never report its end after the child is
    // gone.
    close(errors[1]);
    errors_ = errors[0];
}

ProgramProcess::~ProgramProcess() {
    // Once waitExit has reaped the child, its pid may belong to another process, so it must not be
    // signalled.
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (errors_ >= 0) close(errors_);
}

bool ProgramProcess::waitExit(int& status, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // waitpid gives a child's status only once, so it is stored for later calls. Checking
        // before the deadline lets a limit of zero still notice an ended process.
        if (!exited_ && waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
        if (exited_) {
            status = status_;
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string ProgramProcess::errorOutput() {
    std::string text;
    char buffer[512];
    pollfd readable{errors_, POLLIN, 0};
    // A zero timeout takes only what is already there. After the writers are gone poll still
    // reports the pipe, and the read of 0 bytes ends the loop.
    while (poll(&readable, 1, 0) > 0) {
        const ssize_t got = read(errors_, buffer, sizeof buffer);
        if (got <= 0) break;
        text.append(buffer, static_cast<size_t>(got));
    }
    return text;
}

std::string ProgramProcess::waitErrorLine(std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    std::string text = errorOutput();
    while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // errorOutput hands out each piece once, so the pieces are joined here or a line arriving
        // in two parts would be lost.
        text += errorOutput();
    }
    return text;
}

// A process that has ended but is not yet reaped has no memory fields in its status, so it too
// gives -1.
long ProgramProcess::residentKiB() const {
    return statusField(pid_, "VmRSS:");
}

long ProgramProcess::peakResidentKiB() const {
    return statusField(pid_, "VmHWM:");
}

bool ProgramProcess::limitAddressSpace(long headroomKiB) {
    const long mapped = statusField(pid_, "VmSize:");
    if (mapped <= 0) return false;
    // With 100000 KiB mapped and a headroom of 20000, the limit is 120000 * 1024 = 122880000
    // bytes. It is set as both the soft and the hard limit.
    const rlim_t bytes = static_cast<rlim_t>(mapped + headroomKiB) * 1024;
    const rlimit limit{bytes, bytes};
    return prlimit(pid_, RLIMIT_AS, &limit, nullptr) == 0;
}

}  // namespace x11test
