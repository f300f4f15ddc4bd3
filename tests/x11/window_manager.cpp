#include "window_manager.h"

#include "x11_errors.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

namespace x11test {

namespace {

// Generous: a loaded CI machine may take a while to start the manager.
constexpr auto startPatience = std::chrono::seconds(20);

// The manager has taken the screen once the root names its check window (EWMH).
bool managerRunning(Display* display) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    bool running = false;
    if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                           &type, &format, &count, &after, &data) == Success &&
        data) {
        running = count == 1;
        XFree(data);
    }
    return running;
}

}  // namespace

bool IceWm::start(const std::string& display, std::string& error) {
    char folder[] = "/tmp/loquarn-icewm-XXXXXX";
    if (!mkdtemp(folder)) {
        error = std::string("mkdtemp: ") + std::strerror(errno);
        return false;
    }
    folder_ = folder;
    Display* observer = openObserver(display);
    if (!observer) {
        error = "cannot open " + display;
        return false;
    }
    pid_ = fork();
    if (pid_ < 0) {
        error = std::string("fork: ") + std::strerror(errno);
        closeObserver(observer);
        return false;
    }
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
        }
        setenv("DISPLAY", display.c_str(), 1);
        setenv("ICEWM_PRIVCFG", folder_.c_str(), 1);
        execlp("icewm", "icewm", static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + startPatience;
    bool running = false;
    while (!(running = managerRunning(observer)) && std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    closeObserver(observer);
    if (!running)
        error = pid_ < 0 ? "icewm ended at start (is it installed?)" : "icewm did not start";
    return running;
}

void IceWm::stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        folder_.clear();
    }
}

}  // namespace x11test
