#include "program_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

extern char** environ;

namespace x11test {

namespace {

// The settings that choose a display and its scale: a test names its own, never the
// session's.
bool isDisplaySetting(const std::string& variable) {
    for (const char* name : {"DISPLAY=", "WAYLAND_DISPLAY=", "LOQUARN_BACKEND=", "LOQUARN_SCALE="})
        if (variable.rfind(name, 0) == 0) return true;
    return false;
}

}  // namespace

ProgramProcess::ProgramProcess(const std::string& program, const std::string& folder,
                               const std::string& display)
    : ProgramProcess(program, folder,
                     display.empty() ? std::vector<std::string>{}
                                     : std::vector<std::string>{"DISPLAY=" + display}) {}

ProgramProcess::ProgramProcess(const std::string& program, const std::string& folder,
                               const std::vector<std::string>& settings) {
    // A variable that `settings` names is left out too: the first of two would win.
    auto named = [&](const std::string& variable) {
        for (const std::string& setting : settings)
            if (variable.compare(0, setting.find('=') + 1, setting, 0, setting.find('=') + 1) == 0)
                return true;
        return false;
    };
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
        if (!isDisplaySetting(*entry) && !named(*entry)) environment.push_back(*entry);
    environment.insert(environment.end(), settings.begin(), settings.end());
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
        dup2(errors[1], STDERR_FILENO);
        close(errors[0]);
        close(errors[1]);
        if (chdir(folder.c_str()) != 0) _exit(126);
        execve(path.c_str(), argv, envp.data());
        _exit(127);
    }
    close(errors[1]);
    errors_ = errors[0];
}

ProgramProcess::~ProgramProcess() {
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (errors_ >= 0) close(errors_);
}

bool ProgramProcess::waitExit(int& status, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            exited_ = true;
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
    while (poll(&readable, 1, 0) > 0) {
        const ssize_t got = read(errors_, buffer, sizeof buffer);
        if (got <= 0) break;
        text.append(buffer, static_cast<size_t>(got));
    }
    return text;
}

}  // namespace x11test
