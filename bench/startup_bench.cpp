// Start-up and memory of the program's own process on X11, under a private Xvfb: from
// the process's start to its first frame on the screen, against a minimal Xlib program;
// the font's share apart; the peak resident size after start and after 10,000 Submits.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench.h"
#include "x11_observer.h"
#include "xvfb.h"

namespace bench {

namespace {

constexpr int startRuns = 15;
constexpr int submissions = 10000;
const char submittedEntry[] = "999999999";
const unsigned long backgroundPixel = 0xBDFCFB;
const unsigned long buttonFacePixel = 0xE1E1E1;
// Between two looks at the screen; the resolution of the start-up figures.
constexpr auto pollInterval = std::chrono::microseconds(100);
constexpr auto patience = std::chrono::seconds(30);

// A program started as its own process, with the time just before it was forked.
class ChildProcess {
  public:
    ChildProcess(const std::string& path, const std::vector<std::string>& arguments,
                 const std::string& folder) {
        std::vector<char*> argv;
        std::vector<std::string> words{path};
        words.insert(words.end(), arguments.begin(), arguments.end());
        for (std::string& word : words) argv.push_back(&word[0]);
        argv.push_back(nullptr);
        started_ = Clock::now();
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~ChildProcess() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    Clock::time_point started() const { return started_; }

    // Waits for the process to end by itself; false if it still runs at `deadline`.
    bool waitExit(Clock::time_point deadline, rusage& usage) {
        for (;;) {
            int status = 0;
            if (wait4(pid_, &status, WNOHANG, &usage) == pid_) {
                reaped_ = true;
                return true;
            }
            if (Clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

  private:
    pid_t pid_ = -1;
    Clock::time_point started_;
    bool reaped_ = false;
};

// A field of /proc/<pid>/status in kilobytes, or 0.
long statusKilobytes(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) != 0) continue;
        std::istringstream value(line.substr(field.size() + 1));
        long kilobytes = 0;
        value >> kilobytes;
        return kilobytes;
    }
    return 0;
}

// The process's CPU time so far, user and system, in seconds.
double cpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::size_t end = text.rfind(')');
    if (end == std::string::npos) return 0;
    std::istringstream fields(text.substr(end + 2));
    std::string skipped;
    for (int i = 0; i < 11; ++i) fields >> skipped;  // state to cmajflt
    double user = 0, system = 0;
    fields >> user >> system;
    return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Waits until the process sleeps, seen twice a little apart: it has handled all its input.
void waitAsleep(pid_t pid) {
    const Clock::time_point deadline = Clock::now() + patience;
    int asleep = 0;
    while (asleep < 2 && Clock::now() < deadline) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        std::size_t end = text.rfind(')');
        asleep = end != std::string::npos && end + 2 < text.size() && text[end + 2] == 'S'
                     ? asleep + 1
                     : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int ignoreXErrors(Display*, XErrorEvent*) {
    return 0;
}

// A second client of the server that sees windows appear and reads their pixels.
class Watcher {
  public:
    explicit Watcher(const std::string& displayName) {
        display_ = XOpenDisplay(displayName.c_str());
        if (display_ == nullptr) return;
        XSetErrorHandler(ignoreXErrors);
        root_ = DefaultRootWindow(display_);
        XSelectInput(display_, root_, SubstructureNotifyMask);
        XSync(display_, True);
    }
    ~Watcher() {
        dropImage();
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    bool connected() const { return display_ != nullptr; }
    Display* display() const { return display_; }

    // Waits until a window that is mapped after this call shows the background colour
    // and black text: the first frame. Returns the window, or 0 on a timeout.
    Window waitFirstFrame(Clock::time_point& shown) {
        const Clock::time_point deadline = Clock::now() + patience;
        Window window = 0;
        while (Clock::now() < deadline) {
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == MapNotify && event.xmap.event == root_ && window == 0)
                    window = event.xmap.window;
            }
            if (window != 0 && grab(window) && showsFrame()) {
                shown = Clock::now();
                return window;
            }
            std::this_thread::sleep_for(pollInterval);
        }
        return 0;
    }

    // The centre of the pixels of one colour in the last grabbed picture.
    bool centreOf(unsigned long colour, int& x, int& y) const {
        int left = image_ ? image_->width : 0, top = image_ ? image_->height : 0;
        int right = -1, bottom = -1;
        for (int row = 0; image_ && row < image_->height; ++row)
            for (int column = 0; column < image_->width; ++column)
                if ((XGetPixel(image_, column, row) & 0xFFFFFF) == colour) {
                    left = std::min(left, column);
                    right = std::max(right, column);
                    top = std::min(top, row);
                    bottom = std::max(bottom, row);
                }
        if (right < 0) return false;
        x = (left + right) / 2;
        y = (top + bottom) / 2;
        return true;
    }

    // Forgets the windows of earlier runs.
    void drain() { XSync(display_, True); }

  private:
    bool grab(Window window) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, window, &attributes) ||
            attributes.map_state != IsViewable)
            return false;
        if (!image_ || image_->width != attributes.width || image_->height != attributes.height) {
            dropImage();
            image_ = XShmCreateImage(display_, attributes.visual,
                                     static_cast<unsigned>(attributes.depth), ZPixmap, nullptr,
                                     &segment_, static_cast<unsigned>(attributes.width),
                                     static_cast<unsigned>(attributes.height));
            if (image_ == nullptr) return false;
            segment_.shmid =
                shmget(IPC_PRIVATE, static_cast<size_t>(image_->bytes_per_line) * image_->height,
                       IPC_CREAT | 0600);
            segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
            segment_.readOnly = False;
            XShmAttach(display_, &segment_);
            shmctl(segment_.shmid, IPC_RMID, nullptr);
        }
        return XShmGetImage(display_, window, image_, 0, 0, AllPlanes) != 0;
    }

    bool showsFrame() const {
        bool background = false, text = false;
        for (int row = 0; row < image_->height && !(background && text); ++row) {
            for (int column = 0; column < image_->width; ++column) {
                unsigned long pixel = XGetPixel(image_, column, row) & 0xFFFFFF;
                background = background || pixel == backgroundPixel;
                text = text || ((pixel >> 16) < 0x40 && ((pixel >> 8) & 0xFF) < 0x40 &&
                                (pixel & 0xFF) < 0x40);
            }
        }
        return background && text;
    }

    void dropImage() {
        if (image_ == nullptr) return;
        XShmDetach(display_, &segment_);
        XDestroyImage(image_);
        shmdt(segment_.shmaddr);
        image_ = nullptr;
    }

    Display* display_ = nullptr;
    Window root_ = 0;
    XImage* image_ = nullptr;
    XShmSegmentInfo segment_{};
};

// Runs the start-up probe once and returns its figure in seconds, or a negative value.
double probe(const char* mode) {
    std::string command = std::string(LOQUARN_STARTUP_PROBE) + " " + mode;
    FILE* output = popen(command.c_str(), "r");
    if (output == nullptr) return -1;
    double microseconds = -1;
    if (std::fscanf(output, "%lf", &microseconds) != 1) microseconds = -1;
    pclose(output);
    return microseconds * 1e-6;
}

void sendButton(Display* display, Window window, int type, int x, int y) {
    XEvent event{};
    event.xbutton.type = type;
    event.xbutton.display = display;
    event.xbutton.window = window;
    event.xbutton.root = DefaultRootWindow(display);
    event.xbutton.x = x;
    event.xbutton.y = y;
    event.xbutton.button = Button1;
    event.xbutton.same_screen = True;
    event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
    XSendEvent(display, window, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
               &event);
}

void sendKey(Display* display, Window window, KeySym symbol) {
    XEvent event{};
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.keycode = XKeysymToKeycode(display, symbol);
    event.xkey.same_screen = True;
    event.xkey.type = KeyPress;
    XSendEvent(display, window, False, KeyPressMask, &event);
    event.xkey.type = KeyRelease;
    XSendEvent(display, window, False, KeyReleaseMask, &event);
}

struct StartTimes {
    std::vector<double> floor, program, ratios, fontconfig, font, inputMethod;
};

void measureStartUp(Watcher& watcher, StartTimes& times) {
    for (int run = 0; run < startRuns; ++run) {
        double seconds[2] = {-1, -1};
        // The order alternates, so that neither always runs on a machine just woken up.
        for (int turn = 0; turn < 2; ++turn) {
            bool program = (run + turn) % 2 == 0;
            watcher.drain();
            ChildProcess child(program ? LOQUARN_PROGRAM : LOQUARN_XLIB_FLOOR, {},
                               program ? LOQUARN_RESOURCE_DIR : "");
            Clock::time_point shown;
            if (watcher.waitFirstFrame(shown) == 0) continue;
            seconds[program ? 1 : 0] = secondsBetween(child.started(), shown);
        }
        if (seconds[0] <= 0 || seconds[1] <= 0) continue;
        times.floor.push_back(seconds[0]);
        times.program.push_back(seconds[1]);
        times.ratios.push_back(seconds[1] / seconds[0]);
        times.fontconfig.push_back(probe("fontconfig"));
        times.font.push_back(probe("font"));
        times.inputMethod.push_back(probe("input-method"));
    }
}

struct MemoryRun {
    bool done = false;
    long residentAtStart = 0;  // kilobytes, the peak once the first frame is shown
    long residentPeak = 0;     // kilobytes, the peak over the whole run
    double cpuPerSubmission = 0;
};

// Types the entry, clicks Submit 10,000 times and closes the window, all as X events that
// the program handles in order; its peak resident size is the kernel's record at its exit.
// The clicks are counted as done by the CPU time they took.
MemoryRun measureMemory(Watcher& watcher) {
    MemoryRun result;
    watcher.drain();
    ChildProcess child(LOQUARN_PROGRAM, {}, LOQUARN_RESOURCE_DIR);
    Clock::time_point shown;
    Window window = watcher.waitFirstFrame(shown);
    int buttonX = 0, buttonY = 0;
    if (window == 0 || !watcher.centreOf(buttonFacePixel, buttonX, buttonY)) return result;
    result.residentAtStart = statusKilobytes(child.pid(), "VmHWM");
    const double cpuAtStart = cpuSeconds(child.pid());
    Display* display = watcher.display();
    for (const char* digit = submittedEntry; *digit != '\0'; ++digit)
        sendKey(display, window, XK_0 + (*digit - '0'));
    // In batches, each handled before the next is sent: a backlog of unhandled events
    // would be counted as the program's memory.
    for (int i = 1; i <= submissions; ++i) {
        sendButton(display, window, ButtonPress, buttonX, buttonY);
        sendButton(display, window, ButtonRelease, buttonX, buttonY);
        if (i % 100 != 0) continue;
        XSync(display, False);
        waitAsleep(child.pid());
    }
    x11test::sendDeleteWindow(display, window);
    rusage usage{};
    if (!child.waitExit(Clock::now() + std::chrono::seconds(120), usage)) return result;
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    result.residentPeak = usage.ru_maxrss;
    result.cpuPerSubmission = (cpu - cpuAtStart) / submissions;
    result.done = true;
    return result;
}

}  // namespace

void measureStartUpAndMemory() {
    std::printf("\nStart-up and memory: the program's process on X11 (a private Xvfb)\n");
    x11test::Xvfb server;
    std::string error;
    if (!server.start(error)) {
        std::printf("  skipped: %s\n", error.c_str());
        summarise("start-up", "skipped: " + error);
        return;
    }
    setenv("DISPLAY", server.display().c_str(), 1);
    unsetenv("LOQUARN_BACKEND");
    // The X11 figures: a Wayland session around the bench must not take the program.
    unsetenv("WAYLAND_DISPLAY");
    Watcher watcher(server.display());
    if (!watcher.connected()) {
        std::printf("  skipped: cannot connect to %s\n", server.display().c_str());
        return;
    }

    StartTimes times;
    measureStartUp(watcher, times);
    if (times.program.empty()) {
        std::printf("  the program showed no first frame\n");
        summarise("start-up to the first frame", "FAILED: no first frame seen");
    } else {
        const double floor = median(times.floor), program = median(times.program);
        const double ratio = median(times.ratios);
        const double fontconfig = median(times.fontconfig), font = median(times.font);
        const double inputMethod = median(times.inputMethod);
        const double rest = program - font;
        std::printf("  runs: %zu of each, alternating; the screen is looked at every %.1f ms\n",
                    times.program.size(), 1e-3 * static_cast<double>(pollInterval.count()));
        std::printf("  minimal Xlib program, start to first frame   %8.2f ms\n", floor * 1e3);
        std::printf("  loQuarn, start to first frame                %8.2f ms  (%.2f x)\n",
                    program * 1e3, ratio);
        std::printf("    the default font (fontconfig and FreeType) %8.2f ms\n", font * 1e3);
        std::printf("      of which fontconfig finding the face     %8.2f ms\n", fontconfig * 1e3);
        std::printf("    everything else                            %8.2f ms  (%.2f x)\n",
                    rest * 1e3, rest / floor);
        std::printf("  the X input method, opened at the first key  %8.2f ms  (not in the above)\n",
                    inputMethod * 1e3);
        summarise("start-up to the first frame: floor, loQuarn",
                  format("%.2f ms, %.2f ms: %.2f x", floor * 1e3, program * 1e3, ratio),
                  ratio <= 3 ? "goal <= 3 x: met" : "goal <= 3 x: NOT MET");
        summarise("  of loQuarn's: the font (fontconfig), the rest",
                  format("%.2f ms (%.2f ms), %.2f ms", font * 1e3, fontconfig * 1e3, rest * 1e3) +
                      format(" = %.2f x the floor", rest / floor),
                  rest <= 3 * floor ? "without the font <= 3 x: met"
                                    : "without the font <= 3 x: NOT MET");
        summarise("  the X input method, opened at the first key or focus",
                  format("%.2f ms", inputMethod * 1e3));
    }

    MemoryRun memory = measureMemory(watcher);
    if (!memory.done) {
        std::printf("  memory: the run of %d submissions did not finish\n", submissions);
        summarise("peak resident size", "FAILED: the run did not finish");
        return;
    }
    std::printf("  peak resident size after start              %8.1f MiB\n",
                static_cast<double>(memory.residentAtStart) / 1024);
    std::printf("  peak resident size after %d submissions  %8.1f MiB  (CPU %.0f us each)\n",
                submissions, static_cast<double>(memory.residentPeak) / 1024,
                memory.cpuPerSubmission * 1e6);
    summarise("peak resident size: after start, after 10,000 Submits",
              format("%.1f MiB, %.1f MiB", static_cast<double>(memory.residentAtStart) / 1024,
                     static_cast<double>(memory.residentPeak) / 1024));
}

}  // namespace bench
