/*
 * Forks a compositor into a fresh temporary directory, waits until it answers, and then runs shell
 * commands as its clients. start() must come first: it fills in the directory and, through
 * waitForSockets(), the socket names from which clientSettings() builds the environment of each
 * later command. run() and output() put that environment in front of a command, and the functions
 * at the end parse what swaymsg and grim print through output(). The process ids held in the
 * object decide what kill() and the destructor still have to end.
 */
#include "compositor.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace wltest {

namespace {

using Clock = std::chrono::steady_clock;

// Generous: a loaded CI machine may take a while to start a compositor.
constexpr auto startPatience = std::chrono::seconds(20);

// Floating windows at the size the program asks for, with no border of sway's own, so the
// drawn area is exactly the window's place in the layout.
const char swayConfig[] =
    "default_border none\n"
    "default_floating_border none\n"
    "focus_follows_mouse no\n"
    "input type:keyboard {\n"
    "    repeat_delay 150\n"
    "    repeat_rate 40\n"
    "}\n"
    "for_window [app_id=\"org.example.loQuarn\"] floating enable\n";

// Waits until the child has ended, so that no zombie stays behind. A signal that interrupts the
// wait starts it again; any other error, such as a child already reaped, ends the loop.
void reap(pid_t pid) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Makes one shell word of any text. Inside single quotes only the quote itself is special, so each
// one closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string result = "'";
    for (char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

// Deletes depth first, since rmdir takes only an empty directory. Errors are passed over: what
// cannot be removed simply stays.
void removeTree(const std::string& path) {
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            // Without this the recursion would descend into the directory itself and climb into
            // its parent.
            if (name == "." || name == "..") continue;
            const std::string child = path + "/" + name;
            struct stat info {};
            // lstat does not follow links, so a symbolic link to a directory is unlinked itself
            // and the tree it points to is left alone.
            if (lstat(child.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
                removeTree(child);
            else
                unlink(child.c_str());
        }
        closedir(dir);
    }
    rmdir(path.c_str());
}

}  // namespace

// The clients go before the compositor they are connected to. A nested sway's host is a member,
// destroyed after this body has run, so it outlives the sway whose windows it shows.
Compositor::~Compositor() {
    // The test for a positive id matters here and below: kill() with 0 or -1 would signal the
    // whole process group or every process it may reach.
    if (keyboard_ > 0) {
        ::kill(keyboard_, SIGKILL);
        reap(keyboard_);
    }
    if (pointer_ > 0) {
        ::kill(pointer_, SIGKILL);
        reap(pointer_);
    }
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        reap(pid_);
    }
    // Comes after the compositor is reaped, which by then writes nothing more into the directory.
    if (!directory_.empty()) removeTree(directory_);
}

// Sets each id to -1 once reaped, so the destructor does not signal a number the system may have
// given to another process. The directory stays until the destructor, and the host of a nested
// sway runs on.
void Compositor::kill() {
    if (keyboard_ > 0) {
        ::kill(keyboard_, SIGKILL);
        reap(keyboard_);
        keyboard_ = -1;
    }
    if (pointer_ > 0) {
        ::kill(pointer_, SIGKILL);
        reap(pointer_);
        pointer_ = -1;
    }
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        reap(pid_);
        pid_ = -1;
    }
}

// On failure, whatever has been started stays recorded in the members, and the destructor ends and
// removes it.
bool Compositor::start(std::string& error) {
    char pattern[] = "/tmp/loquarn-wayland-XXXXXX";
    if (!mkdtemp(pattern)) {
        error = std::string("mkdtemp: ") + std::strerror(errno);
        return false;
    }
    // mkdtemp has replaced the X's in place. The name is stored at once so that the destructor
    // removes the directory after any later failure.
    directory_ = pattern;
    // sway will not run as root; it runs as nobody, in a runtime directory nobody owns.
    // Root's clients reach its sockets all the same.
    const bool asRoot = getuid() == 0;
    // The host must answer before the nested sway is forked, which needs its socket name.
    // hostsNested_ is set before start() because it selects the host's configuration and leaves
    // out its input devices.
    if (kind_ == Kind::NestedSway) {
        host_ = std::make_unique<Compositor>(Kind::Sway);
        host_->hostsNested_ = true;
        if (!host_->start(error)) {
            error = "the host of a nested sway: " + error;
            return false;
        }
    }
    if (hostsNested_) {
        // Room for two outputs of the nested sway side by side, each a floating window at
        // the size of its mode.
        std::ofstream(directory_ + "/config")
            << swayConfig << "for_window [app_id=\"wlroots\"] floating enable\n"
            << "output HEADLESS-1 resolution 2600x900 position 0 0 scale 1\n";
    } else if (isSway()) {
        // A layout of 1280 x 800 at any scale, as a HiDPI screen gives one.
        std::ofstream(directory_ + "/config")
            << swayConfig << "output " << outputName(1) << " resolution " << 1280 * scale_ << "x"
            << 800 * scale_ << " position 0 0 scale " << scale_ << "\n";
    }
    if (isSway()) {
        // Only the directory is handed to nobody; the file remains root's, so it must be readable
        // by others whatever the umask was.
        chmod((directory_ + "/config").c_str(), 0644);
        if (asRoot) {
            const passwd* nobody = getpwnam("nobody");
            // mkdtemp makes the directory with mode 0700, so sway as nobody could neither enter it
            // nor create its sockets there without owning it.
            if (!nobody || chown(directory_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
                error = "cannot hand the runtime directory to the user nobody";
                return false;
            }
        }
    }
    const std::string logPath = directory_ + "/compositor.log";
    // Opened before the fork, with the caller's rights; sway as nobody writes through the
    // inherited descriptor. The copies made by dup2 do not carry O_CLOEXEC, so they alone survive
    // the exec.
    const int logFd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);

    pid_ = fork();
    if (pid_ < 0) {
        error = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    if (pid_ == 0) {
        // The compositor must not outlive a test that crashes.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (logFd >= 0) {
            dup2(logFd, STDOUT_FILENO);
            dup2(logFd, STDERR_FILENO);
        }
        // Keeps the compositor from attaching to the desktop session the test may be run from.
        // Where a display is wanted, it is set again below.
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("DISPLAY");
        unsetenv("SWAYSOCK");
        setenv("XDG_RUNTIME_DIR", directory_.c_str(), 1);
        if (isSway()) {
            setenv("WLR_BACKENDS", host_ ? "wayland" : "headless", 1);
            // A full path, because a bare name would be looked up in XDG_RUNTIME_DIR, which is the
            // nested sway's own directory and not the host's.
            if (host_)
                setenv("WAYLAND_DISPLAY", (host_->directory_ + "/" + host_->socket_).c_str(), 1);
            setenv("WLR_LIBINPUT_NO_DEVICES", "1", 1);
            setenv("WLR_RENDERER", "pixman", 1);
            // setpriv asks for the death signal anew, since the kernel clears the one set above
            // when the process changes its user.
            const std::string config = directory_ + "/config";
            if (asRoot)
                execlp("setpriv", "setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                       "--pdeathsig", "SIGKILL", "sway", "-c", config.c_str(),
                       static_cast<char*>(nullptr));
            else
                execlp("sway", "sway", "-c", config.c_str(), static_cast<char*>(nullptr));
        } else {
            // --debug lets weston-screenshooter read the output.
            std::string backend = "--backend=headless-backend.so";
            if (!xDisplay_.empty()) {
                setenv("DISPLAY", xDisplay_.c_str(), 1);
                backend = "--backend=x11-backend.so";
            }
            execlp("weston", "weston", backend.c_str(), "--use-pixman", "--width=1024",
                   "--height=768", "--socket=wayland-1", "--idle-time=0", "--no-config", "--debug",
                   static_cast<char*>(nullptr));
        }
        // Reached only when exec fails. _exit leaves alone the buffers and exit handlers copied
        // from the test process; waitForSockets() then sees the child end and reports it.
        _exit(127);
    }
    if (logFd >= 0) close(logFd);
    if (!waitForSockets(error)) return false;
    // The input devices connect to socket_, so they can start only after waitForSockets() has
    // found it. Weston and the host of a nested sway do without them.
    return kind_ == Kind::Weston || hostsNested_ || startInputDevices(error);
}

std::string Compositor::outputName(int number) const {
    return (kind_ == Kind::NestedSway ? "WL-" : "HEADLESS-") + std::to_string(number);
}

// Closes the window titled, for example, "wlroots - WL-2" on the host, then asks the nested sway
// for its outputs until that name is gone.
bool Compositor::unplugOutput(const std::string& name) const {
    if (!host_ ||
        host_->run("timeout 10 swaymsg -q '[title=\"wlroots - " + name + "\"] kill'") != 0)
        return false;
    const auto deadline = Clock::now() + startPatience;
    do {
        // jq ends each name with a newline; searching with it keeps WL-1 from matching WL-10.
        if (output("timeout 10 swaymsg -t get_outputs | jq -r '.[].name'").find(name + "\n") ==
            std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (Clock::now() < deadline);
    return false;
}

// Polls every 20 ms for three things: an early end of the child, the socket names in the
// directory, and an answer to a real client.
bool Compositor::waitForSockets(std::string& error) {
    const auto deadline = Clock::now() + startPatience;
    while (Clock::now() < deadline) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            // This waitpid has already reaped the child, so its id must not be signalled or waited
            // for again.
            pid_ = -1;
            error = "the compositor ended at start (is it installed?): " + log();
            return false;
        }
        if (DIR* dir = opendir(directory_.c_str())) {
            while (dirent* entry = readdir(dir)) {
                const std::string name = entry->d_name;
                // The lock file beside the socket, such as wayland-1.lock, has the same prefix and
                // is passed over. socket_ keeps the bare name, to be resolved in XDG_RUNTIME_DIR,
                // while ipc_ takes the full path that SWAYSOCK needs.
                if (name.rfind("wayland-", 0) == 0 && name.find(".lock") == std::string::npos)
                    socket_ = name;
                if (name.rfind("sway-ipc.", 0) == 0) ipc_ = directory_ + "/" + name;
            }
            closedir(dir);
        }
        // run() builds its environment from these names, so the probe waits until they are known.
        // Weston has no IPC socket to wait for.
        if (!socket_.empty() && (kind_ == Kind::Weston || !ipc_.empty())) {
            // The socket exists before the compositor listens on everything; a client
            // that connects and leaves proves it answers.
            if (run(isSway() ? "timeout 10 swaymsg -t get_version >/dev/null"
                             : "timeout 5 weston-info >/dev/null 2>&1") == 0)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    error = "the compositor did not open its sockets in time: " + log();
    return false;
}

bool Compositor::startInputDevices(std::string& error) {
    // A keyboard that stays: each wtype brings its own and takes it along when it ends,
    // and a seat whose keyboard comes and goes loses the keys typed while a client is
    // still binding the new one.
    keyboard_ = fork();
    if (keyboard_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        setenv("XDG_RUNTIME_DIR", directory_.c_str(), 1);
        setenv("WAYLAND_DISPLAY", socket_.c_str(), 1);
        // The sleep is in milliseconds: 86400000 is 24 hours, so the keyboard stays until kill()
        // or the destructor ends it.
        execlp("wtype", "wtype", "-s", "86400000", static_cast<char*>(nullptr));
        _exit(127);
    }
    int out[2];
    // Made after the keyboard's fork, so that child holds no copy of the write end.
    if (pipe(out) != 0) return false;
    pointer_ = fork();
    if (pointer_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        setenv("XDG_RUNTIME_DIR", directory_.c_str(), 1);
        setenv("WAYLAND_DISPLAY", socket_.c_str(), 1);
        execl(LOQUARN_VIRTUAL_POINTER, LOQUARN_VIRTUAL_POINTER, static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the parent's write end closed, read returns 0 as soon as the pointer process ends
    // without a word, instead of leaving poll to run out its time.
    close(out[1]);
    std::string said;
    pollfd readable{out[0], POLLIN, 0};
    char c = 0;
    // Reads byte by byte up to the first newline. The 20 seconds apply to each byte, not to the
    // whole line.
    while (said.find('\n') == std::string::npos &&
           poll(&readable, 1, static_cast<int>(std::chrono::milliseconds(startPatience).count())) >
               0 &&
           read(out[0], &c, 1) == 1)
        said += c;
    close(out[0]);
    if (said != "ready\n") {
        error = "the virtual pointer did not start";
        return false;
    }
    return true;
}

// Gives the last 2000 bytes, enough for the error messages that quote it; without a log file the
// text is empty.
std::string Compositor::log() const {
    std::ifstream file(directory_ + "/compositor.log");
    std::stringstream text;
    text << file.rdbuf();
    const std::string all = text.str();
    return all.size() > 2000 ? all.substr(all.size() - 2000) : all;
}

std::vector<std::string> Compositor::clientSettings() const {
    std::vector<std::string> settings{"XDG_RUNTIME_DIR=" + directory_,
                                      "WAYLAND_DISPLAY=" + socket_};
    if (!ipc_.empty()) settings.push_back("SWAYSOCK=" + ipc_);
    return settings;
}

// With DISPLAY unset a client cannot end up on the caller's X server instead of this compositor.
std::string Compositor::environmentPrefix() const {
    // The clients run in a UTF-8 locale whatever the caller's: wtype reads the text it is
    // to type in the locale's encoding.
    std::string prefix = "unset DISPLAY; export LC_ALL=C.UTF-8; ";
    for (const std::string& setting : clientSettings()) {
        // Splits at the first equals sign, so a value may contain others. Only the value is
        // quoted; the name must stay bare for export.
        const size_t equals = setting.find('=');
        prefix +=
            "export " + setting.substr(0, equals) + "=" + quoted(setting.substr(equals + 1)) + "; ";
    }
    return prefix;
}

// Gives -1 when the shell did not exit normally. A command under timeout that runs too long gives
// 124, so callers see it as a failure.
int Compositor::run(const std::string& command) const {
    const int status = std::system((environmentPrefix() + command).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Appends by count, so zero bytes are kept, as the images read by capture() need. The exit status
// is dropped: a command that fails shows only in what it printed, perhaps nothing.
std::string Compositor::output(const std::string& command) const {
    std::string text;
    if (FILE* pipe = popen((environmentPrefix() + command).c_str(), "r")) {
        char buffer[4096];
        size_t got = 0;
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
        pclose(pipe);
    }
    return text;
}

// jq walks the whole tree and prints one line for each node with this process id, such as "7 100
// 50 300 200 app Some title".
std::vector<Toplevel> toplevelsOf(const Compositor& sway, pid_t pid) {
    const std::string listing =
        sway.output("timeout 10 swaymsg -t get_tree | jq -r '.. | objects | select(.pid? == " +
                    std::to_string(pid) +
                    ") | \"\\(.id) \\(.rect.x) \\(.rect.y) \\(.rect.width) \\(.rect.height) "
                    "\\(.app_id) \\(.name)\"'");
    std::vector<Toplevel> found;
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        Toplevel toplevel;
        int x = 0, y = 0, width = 0, height = 0;
        // A line without all six leading fields is skipped rather than returned half filled.
        if (!(fields >> toplevel.id >> x >> y >> width >> height >> toplevel.appId)) continue;
        // The title comes last because it may hold spaces: it takes the rest of the line, and
        // stays empty if nothing is left.
        std::getline(fields >> std::ws, toplevel.title);
        // sway gives a size, the rectangle wants edges: x 100 and width 300 give a right edge of
        // 400.
        toplevel.place = {x, y, x + width, y + height};
        found.push_back(toplevel);
    }
    return found;
}

// grim takes the area as "100,50 300x200". If it fails, its output does not parse as a header, and
// pixels is left untouched.
bool capture(const Compositor& sway, const platform::Rect& area, platform::Pixmap& pixels) {
    const std::string image =
        sway.output("timeout 10 grim -t ppm -g '" + std::to_string(area.left) + "," +
                    std::to_string(area.top) + " " + std::to_string(area.width()) + "x" +
                    std::to_string(area.height()) + "' - 2>/dev/null");
    // A binary PPM: "P6", width, height, the largest value, then RGB bytes.
    std::istringstream header(image);
    std::string magic;
    int width = 0, height = 0, largest = 0;
    if (!(header >> magic >> width >> height >> largest) || magic != "P6" || largest != 255)
        return false;
    // Exactly one whitespace byte parts the header from the data. Skipping more would swallow
    // pixels whose bytes look like blanks. For "P6\n2 1\n255\n" tellg gives 10 and the data starts
    // at 11.
    const size_t start = static_cast<size_t>(header.tellg()) + 1;
    // Guards the loop below against output cut short: the 2 x 1 image above needs 11 + 6 = 17
    // bytes. The cast makes the product size_t, so a large image does not overflow int.
    if (image.size() < start + static_cast<size_t>(width) * height * 3) return false;
    pixels.resize(width, height, 0);
    const unsigned char* rgb = reinterpret_cast<const unsigned char*>(image.data() + start);
    for (size_t i = 0; i < pixels.pixels.size(); ++i)
        pixels.pixels[i] = (static_cast<platform::Pixel>(rgb[3 * i]) << 16) |
                           (static_cast<platform::Pixel>(rgb[3 * i + 1]) << 8) | rgb[3 * i + 2];
    return true;
}

}  // namespace wltest
