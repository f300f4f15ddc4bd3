// Start-up and memory of the program's own process on X11, under a private Xvfb: from the
// process's start to its first frame on the screen, in the same rounds as a minimal Xlib
// program (the floor) and a hand-written Xlib + Xft program (the peer); the watcher's own
// delay, taken off; the peak resident size and the shared libraries of each; the default
// font's share; the peak after 10,000 Submits.
#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "bench.h"
#include "child_process.h"
#include "frame_watcher.h"
#include "x11_observer.h"
#include "xvfb.h"

namespace bench {

namespace {

constexpr int startRounds = 25;
constexpr int submissions = 10000;
const char submittedEntry[] = "999999999";
const unsigned long buttonFacePixel = 0xE1E1E1;
constexpr auto patience = std::chrono::seconds(30);

// One program whose start-up is measured, and what each of its runs showed.
struct Contender {
    const char* name;
    const char* path;
    const char* folder;
    std::vector<double> seen;  // seconds from the fork to the first frame seen
    std::vector<double> residentMiB;
    std::vector<double> libraries;
};

// Starts the program and waits for its first frame; false if none came.
bool runWatched(FrameWatcher& watcher, Contender& contender) {
    watcher.drain();
    ChildProcess child(contender.path, {}, contender.folder);
    Clock::time_point shown;
    if (watcher.waitFirstFrame(shown) == 0) return false;
    contender.seen.push_back(secondsBetween(child.started(), shown));
    // What the process holds once it is done starting, work it put off past the first
    // frame included.
    waitAsleep(child.pid());
    contender.residentMiB.push_back(static_cast<double>(statusKilobytes(child.pid(), "VmHWM")) /
                                    1024);
    contender.libraries.push_back(sharedLibraries(child.pid()));
    return true;
}

// The floor with nobody watching, timed by itself: the moment the server has drawn its
// first frame. Negative if it said nothing.
double runFloorAlone(FrameWatcher& watcher) {
    watcher.drain();
    ChildProcess child(LOQUARN_XLIB_FLOOR, {"--report"}, "", true);
    const std::string line = child.readLine(Clock::now() + patience);
    if (line.empty()) return -1;
    const Clock::time_point drawn{std::chrono::nanoseconds(std::atoll(line.c_str()))};
    return secondsBetween(child.started(), drawn);
}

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

struct StartUp {
    Contender floor{"minimal Xlib", LOQUARN_XLIB_FLOOR, "", {}, {}, {}};
    Contender program{"loQuarn", LOQUARN_PROGRAM, LOQUARN_RESOURCE_DIR, {}, {}, {}};
    Contender peer{"Xlib + Xft", LOQUARN_XFT_PEER, "", {}, {}, {}};
    std::vector<double> floorAlone;
    std::vector<double> face, wholeConfiguration, font, inputMethod, accessibility;
};

// The environment of a desktop without an accessibility bus, for as long as it lives: no
// bus addresses and a runtime folder with no bus socket in it.
class NoAccessibilityBus {
  public:
    NoAccessibilityBus() {
        for (const char* name :
             {"DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "XDG_RUNTIME_DIR", "NO_AT_BRIDGE"}) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value != nullptr ? std::string(value) : std::string());
            set_.push_back(value != nullptr);
            if (value != nullptr) unsetenv(name);
        }
        char folder[] = "/tmp/loquarn-bench-runtime-XXXXXX";
        if (mkdtemp(folder) != nullptr) {
            folder_ = folder;
            setenv("XDG_RUNTIME_DIR", folder, 1);
        }
    }
    ~NoAccessibilityBus() {
        if (!folder_.empty()) rmdir(folder_.c_str());
        unsetenv("XDG_RUNTIME_DIR");
        for (size_t i = 0; i < saved_.size(); ++i)
            if (set_[i]) setenv(saved_[i].first.c_str(), saved_[i].second.c_str(), 1);
    }
    NoAccessibilityBus(const NoAccessibilityBus&) = delete;
    NoAccessibilityBus& operator=(const NoAccessibilityBus&) = delete;

  private:
    std::vector<std::pair<std::string, std::string>> saved_;
    std::vector<bool> set_;
    std::string folder_;
};

// Rounds of the four runs, in an order that turns each round, so that none always runs
// on a machine just woken up or just busy. A round counts only if all four showed a frame.
void measureStartUp(FrameWatcher& watcher, StartUp& times) {
    Contender* watched[] = {&times.floor, &times.program, &times.peer};
    for (int round = 0; round < startRounds; ++round) {
        bool complete = true;
        double alone = -1;
        for (int turn = 0; turn < 4; ++turn) {
            const int which = (round + turn) % 4;
            if (which == 3)
                alone = runFloorAlone(watcher);
            else
                complete = runWatched(watcher, *watched[which]) && complete;
        }
        if (!complete || alone <= 0) {
            for (Contender* contender : watched) {
                const std::size_t runs = times.floorAlone.size();
                contender->seen.resize(runs);
                contender->residentMiB.resize(runs);
                contender->libraries.resize(runs);
            }
            continue;
        }
        times.floorAlone.push_back(alone);
    }
    for (int run = 0; run < 5; ++run) {
        times.face.push_back(probe("face"));
        times.wholeConfiguration.push_back(probe("whole-configuration"));
        times.font.push_back(probe("font"));
        times.inputMethod.push_back(probe("input-method"));
        times.accessibility.push_back(probe("accessibility"));
    }
}

// Each round's start-up against the same round's floor, both less the watcher's delay.
std::vector<double> ratios(const Contender& contender, const Contender& floor, double delay) {
    std::vector<double> result;
    for (std::size_t i = 0; i < contender.seen.size(); ++i)
        result.push_back((contender.seen[i] - delay) / (floor.seen[i] - delay));
    return result;
}

std::string ratioWithSpread(const std::vector<double>& values) {
    return format("%.2f x (middle half %.2f-%.2f)", median(values), quantile(values, 0.25),
                  quantile(values, 0.75));
}

void reportStartUp(const StartUp& times) {
    // Below zero it is noise: nothing is then taken off.
    const double delay = std::max(0.0, median(times.floor.seen) - median(times.floorAlone));
    const Contender* contenders[] = {&times.floor, &times.program, &times.peer};
    std::printf("  rounds: %zu, each starting the three programs and the unwatched floor in turn\n",
                times.floorAlone.size());
    std::printf("  the watcher's delay: the floor watched %.2f ms, timing itself alone %.2f ms\n",
                median(times.floor.seen) * 1e3, median(times.floorAlone) * 1e3);
    std::printf("  %-44s%12s%12s%12s\n", "", "floor", "loQuarn", "Xlib + Xft");
    auto row = [&](const char* label, auto value) {
        std::printf("  %-44s", label);
        for (const Contender* contender : contenders)
            std::printf("%12s", value(*contender).c_str());
        std::printf("\n");
    };
    row("start to first frame, seen (ms)",
        [](const Contender& c) { return format("%.2f", median(c.seen) * 1e3); });
    row("  less the watcher's delay (ms)",
        [&](const Contender& c) { return format("%.2f", (median(c.seen) - delay) * 1e3); });
    row("  against the floor, median of rounds", [&](const Contender& c) {
        return format("%.2f x", median(ratios(c, times.floor, delay)));
    });
    row("    middle half of the rounds", [&](const Contender& c) {
        const std::vector<double> r = ratios(c, times.floor, delay);
        return format("%.2f-%.2f", quantile(r, 0.25), quantile(r, 0.75));
    });
    row("peak resident size after start (MiB)",
        [](const Contender& c) { return format("%.1f", median(c.residentMiB)); });
    row("shared libraries loaded",
        [](const Contender& c) { return format("%.0f", median(c.libraries)); });
    const double face = median(times.face), whole = median(times.wholeConfiguration);
    const double font = median(times.font), inputMethod = median(times.inputMethod);
    std::printf("  of loQuarn's: the default font (fontconfig and FreeType) %.2f ms\n", font * 1e3);
    std::printf(
        "    fontconfig finding the system face  %.2f ms; through the whole configuration,\n"
        "    as where the face is missing, it would take %.2f ms\n",
        face * 1e3, whole * 1e3);
    std::printf("  the X input method, opened at the first key: %.2f ms (not in the above)\n",
                inputMethod * 1e3);
    const double accessibility = median(times.accessibility);
    const double program = median(times.program.seen) - delay;
    std::printf("  the look for an accessibility bus, with none: %.1f us (%.3f %% of the start)\n",
                accessibility * 1e6, 100 * accessibility / program);

    const std::vector<double> programRatios = ratios(times.program, times.floor, delay);
    const double ratio = median(programRatios);
    summarise("start-up to the first frame: floor, loQuarn, Xlib + Xft",
              format("%.2f ms, %.2f ms, %.2f ms", (median(times.floor.seen) - delay) * 1e3,
                     (median(times.program.seen) - delay) * 1e3,
                     (median(times.peer.seen) - delay) * 1e3));
    summarise("  loQuarn against the floor", ratioWithSpread(programRatios),
              ratio <= 2.5 ? "goal <= 2.5 x: met" : "goal <= 2.5 x: NOT MET");
    summarise("  Xlib + Xft against the floor",
              ratioWithSpread(ratios(times.peer, times.floor, delay)));
    summarise("  the watcher's delay, taken off each", format("%.2f ms", delay * 1e3));
    const double resident = median(times.program.residentMiB);
    summarise("peak resident size after start: floor, loQuarn, Xlib + Xft",
              format("%.1f MiB, %.1f MiB, %.1f MiB", median(times.floor.residentMiB), resident,
                     median(times.peer.residentMiB)),
              resident <= 6 ? "goal <= 6 MiB: met" : "goal <= 6 MiB: NOT MET");
    summarise("shared libraries loaded: floor, loQuarn, Xlib + Xft",
              format("%.0f, %.0f, %.0f", median(times.floor.libraries),
                     median(times.program.libraries), median(times.peer.libraries)));
    summarise("  of loQuarn's start: the font (finding the face)",
              format("%.2f ms (%.2f ms; the whole configuration %.2f ms)", font * 1e3, face * 1e3,
                     whole * 1e3));
    summarise("  the X input method, opened at the first key or focus",
              format("%.2f ms", inputMethod * 1e3));
    summarise("  of loQuarn's start: the look for an accessibility bus, with none",
              format("%.1f us = %.3f %%", accessibility * 1e6, 100 * accessibility / program),
              accessibility <= 0.01 * program ? "goal <= 1 %: met" : "goal <= 1 %: NOT MET");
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

struct MemoryRun {
    bool done = false;
    long residentPeak = 0;  // kilobytes, the peak over the whole run
    double cpuPerSubmission = 0;
};

// Types the entry, clicks Submit 10,000 times and closes the window, all as X events that
// the program handles in order; its peak resident size is the kernel's record at its exit.
// The clicks are counted as done by the CPU time they took.
MemoryRun measureMemory(FrameWatcher& watcher) {
    MemoryRun result;
    watcher.drain();
    ChildProcess child(LOQUARN_PROGRAM, {}, LOQUARN_RESOURCE_DIR);
    Clock::time_point shown;
    Window window = watcher.waitFirstFrame(shown);
    int buttonX = 0, buttonY = 0;
    if (window == 0 || !watcher.centreOf(buttonFacePixel, buttonX, buttonY)) return result;
    const double cpuAtStart = cpuSeconds(child.pid());
    Display* display = watcher.display();
    // Typed through XTest, as a person types: the program takes no keys other clients send.
    const std::string typing = "xdotool windowfocus --sync " + std::to_string(window) +
                               " && xdotool type " + submittedEntry;
    if (std::system(typing.c_str()) != 0) return result;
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
    // Every figure is taken as on a desktop without an accessibility bus.
    NoAccessibilityBus noBus;
    FrameWatcher watcher(server.display());
    if (!watcher.ready()) {
        std::printf("  skipped: no DAMAGE and MIT-SHM client on %s\n", server.display().c_str());
        summarise("start-up", "skipped: no DAMAGE and MIT-SHM client");
        return;
    }

    StartUp times;
    measureStartUp(watcher, times);
    if (times.floorAlone.empty()) {
        std::printf("  no round showed every first frame\n");
        summarise("start-up to the first frame", "FAILED: no first frame seen");
    } else {
        reportStartUp(times);
    }

    MemoryRun memory = measureMemory(watcher);
    if (!memory.done) {
        std::printf("  memory: the run of %d submissions did not finish\n", submissions);
        summarise("peak resident size after 10,000 Submits", "FAILED: the run did not finish");
        return;
    }
    std::printf("  peak resident size after %d submissions  %.1f MiB  (CPU %.0f us each)\n",
                submissions, static_cast<double>(memory.residentPeak) / 1024,
                memory.cpuPerSubmission * 1e6);
    summarise("peak resident size after 10,000 Submits",
              format("%.1f MiB", static_cast<double>(memory.residentPeak) / 1024));
}

}  // namespace bench
