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

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

namespace x11test {

namespace {

// Generous: a loaded CI machine may take a while to start the manager.
constexpr auto startPatience = std::chrono::seconds(20);
// A manager caught by SIGTERM in the middle of its start may never act on it: after this
// long it is killed, so that a test's end never waits on it.
constexpr auto stopPatience = std::chrono::seconds(3);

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

// The window that holds `window`: the manager's frame once it manages it, else the root.
Window parentOf(Display* display, Window window) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
    if (children) XFree(children);
    return parent;
}

bool isRootChild(Display* display, Window window) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return false;
    const bool found = std::find(children, children + count, window) != children + count;
    if (children) XFree(children);
    return found;
}

// Whether the manager maps a window it is asked to map: it then runs its event loop.
// openbox names its check window before that, and a window mapped in between may never
// be managed; a probe that stays unmapped is tried again. The probe's frame must be gone
// before a test looks at the root's children, so that it finds only the program's frames.
bool managerMapsWindows(Display* display, std::chrono::steady_clock::time_point deadline) {
    while (std::chrono::steady_clock::now() < deadline) {
        const Window probe =
            XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
        XMapWindow(display, probe);
        XFlush(display);
        const auto probeDeadline =
            std::min(deadline, std::chrono::steady_clock::now() + std::chrono::seconds(2));
        XWindowAttributes attributes{};
        bool mapped = false;
        while (!(mapped = XGetWindowAttributes(display, probe, &attributes) &&
                          attributes.map_state == IsViewable) &&
               std::chrono::steady_clock::now() < probeDeadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const Window frame = parentOf(display, probe);
        XDestroyWindow(display, probe);
        XSync(display, False);
        if (frame != DefaultRootWindow(display))
            while (isRootChild(display, frame) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (mapped) return true;
    }
    return false;
}

}  // namespace

bool WindowManager::start(const std::string& display, std::string& error) {
    char folder[] = "/tmp/loquarn-manager-XXXXXX";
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
        if (kind_ == Kind::Openbox) {
            setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
            execlp("openbox", "openbox", static_cast<char*>(nullptr));
        } else {
            setenv("ICEWM_PRIVCFG", folder_.c_str(), 1);
            execlp("icewm", "icewm", static_cast<char*>(nullptr));
        }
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
    running = running && managerMapsWindows(observer, deadline);
    closeObserver(observer);
    const std::string name = kind_ == Kind::Openbox ? "openbox" : "icewm";
    if (!running)
        error = pid_ < 0 ? name + " ended at start (is it installed?)" : name + " did not start";
    return running;
}

void WindowManager::stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + stopPatience;
        while (waitpid(pid_, nullptr, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (waitpid(pid_, nullptr, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
            }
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
