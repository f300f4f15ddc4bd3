/*
 * Watches sway for new windows and runs private D-Bus buses, both through command-line tools. A
 * SwayWatcher keeps one swaymsg running and reads its JSON events line by line: drain() discards
 * those already waiting, so it belongs before the launch being timed, and waitFirstFrame() then
 * picks out the launched process's window. A SessionBus counts as ready only while it holds an
 * address, and its destructor stops the daemon and deletes the folder.
 */
#include "startup_displays.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace bench {

namespace {

constexpr auto patience = std::chrono::seconds(30);

// The number after `"key": ` in one line of JSON, or -1.
long numberAfter(const std::string& line, const std::string& key) {
    const size_t at = line.find("\"" + key + "\":");
    if (at == std::string::npos) return -1;
    // The 3 covers two quotes and the colon: for "pid": 412 it skips 6 characters, and strtol
    // passes over the space.
    return std::strtol(line.c_str() + at + key.size() + 3, nullptr, 10);
}

}  // namespace

SwayWatcher::SwayWatcher() {
    monitor_ = std::make_unique<ChildProcess>(
        "/usr/bin/swaymsg", std::vector<std::string>{"-r", "-m", "-t", "subscribe", "[\"window\"]"},
        "", true);
    subscribed_ = monitor_->pid() > 0;
}

void SwayWatcher::drain() {
    while (!monitor_->readLine(Clock::now() + std::chrono::milliseconds(5)).empty()) {
    }
}

bool SwayWatcher::waitFirstFrame(pid_t pid, Clock::time_point& shown) {
    // One deadline covers the whole wait, so events of other windows cannot prolong it.
    const Clock::time_point deadline = Clock::now() + patience;
    while (Clock::now() < deadline) {
        const std::string line = monitor_->readLine(deadline);
        if (line.find("\"change\": \"new\"") == std::string::npos &&
            line.find("\"change\":\"new\"") == std::string::npos)
            continue;
        if (numberAfter(line, "pid") != pid) continue;
        // Taken when the event is read, so it includes the delay of sway and swaymsg.
        shown = Clock::now();
        return true;
    }
    return false;
}

SessionBus::SessionBus(bool accessibility) {
    char folder[] = "/tmp/loquarn-bench-bus-XXXXXX";
    if (mkdtemp(folder) == nullptr) return;
    folder_ = folder;
    const std::string socket = folder_ + "/bus";
    const std::string command =
        "XDG_RUNTIME_DIR=" + folder_ +
        " dbus-daemon --session --fork --print-pid --address=unix:path=" + socket + " 2>/dev/null";
    FILE* output = popen(command.c_str(), "r");
    if (output == nullptr) return;
    long pid = -1;
    if (std::fscanf(output, "%ld", &pid) != 1) pid = -1;
    pclose(output);
    if (pid <= 0) return;
    daemon_ = static_cast<pid_t>(pid);
    address_ = "unix:path=" + socket;
    if (!accessibility) return;
    // Asking for its address starts the accessibility bus, as toolkits and screen readers do.
    const std::string start = "XDG_RUNTIME_DIR=" + folder_ +
                              " DBUS_SESSION_BUS_ADDRESS=" + address_ +
                              " dbus-send --session --print-reply --dest=org.a11y.Bus "
                              "/org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1";
    // Clearing the address makes ready() false, while daemon_ and folder_ stay set for the
    // destructor.
    if (std::system(start.c_str()) != 0) address_.clear();
}

SessionBus::~SessionBus() {
    // The bus's own services end with it.
    if (daemon_ > 0) kill(daemon_, SIGTERM);
    if (!folder_.empty()) std::system(("rm -rf " + folder_).c_str());
}

}  // namespace bench
