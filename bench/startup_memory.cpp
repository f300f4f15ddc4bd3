// The peak resident size after typing an entry and 10,000 Submits, as X events the program
// handles in order.
#include "startup_memory.h"

#include <X11/Xlib.h>
#include <sys/resource.h>

#include <cstdlib>
#include <string>

#include "child_process.h"
#include "x11_observer.h"

namespace bench {

namespace {

constexpr int submissions = 10000;
const char submittedEntry[] = "999999999";
const unsigned long buttonFacePixel = 0xE1E1E1;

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

}  // namespace

// Types the entry, clicks Submit 10,000 times and closes the window, all as X events that
// the program handles in order; its peak resident size is the kernel's record at its exit.
// The clicks are counted as done by the CPU time they took.
MemoryRun measureMemory(FrameWatcher& watcher, const char* program, const char* folder) {
    MemoryRun result;
    watcher.drain();
    ChildProcess child(program, {}, folder);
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
    result.submissions = submissions;
    result.done = true;
    return result;
}

}  // namespace bench
