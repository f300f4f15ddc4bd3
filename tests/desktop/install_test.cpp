// cmake --install from the tree the build leaves into a fresh prefix, as another user than
// the builder when the tests run as root; then what a desktop does with it: validate the
// menu entry and the AppStream data, find the theme icons at each size, and start the
// program from the menu entry, where it must find its window icon.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "icon_set.h"
#include "install_support.h"
#include "png.h"
#include "x11_observer.h"
#include "xvfb.h"

namespace {

namespace fs = std::filesystem;
using namespace installtest;
using Clock = std::chrono::steady_clock;

// A bound against hanging only: nothing here measures speed.
constexpr auto patience = std::chrono::seconds(15);
const std::string id = LOQUARN_DESKTOP_ID;

// The keys of the [Desktop Entry] group.
std::map<std::string, std::string> readDesktopEntry(const fs::path& file) {
    std::map<std::string, std::string> keys;
    std::ifstream in(file);
    std::string line;
    bool inGroup = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') {
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        const size_t equals = line.find('=');
        if (inGroup && equals != std::string::npos && line[0] != '#')
            keys[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return keys;
}

class Installed : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        char folder[] = "/tmp/loquarn-prefix-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        // A space on the way, as in a home folder's name, must not break the entry.
        prefix_ = fs::path(folder) / "my prefix";
        uid_t user = geteuid();
        if (user == 0) {
            otherUserReadsTree_ = readsBuildTree(otherUser);
            if (otherUserReadsTree_) {
                ASSERT_EQ(chown(folder, otherUser, otherUser), 0);
                user = otherUser;
            }
        }
        installed_ = install(prefix_, user);
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        fs::remove_all(prefix_.parent_path(), ignored);
    }
    void SetUp() override { ASSERT_TRUE(installed_) << "cmake --install failed"; }

    static fs::path desktopFile() { return prefix_ / "share/applications" / (id + ".desktop"); }

    inline static fs::path prefix_;
    inline static bool installed_ = false;
    inline static bool otherUserReadsTree_ = false;
};

TEST_F(Installed, InstallsAsAnotherUserThanTheBuilder) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can install as another user";
    if (!otherUserReadsTree_) GTEST_SKIP() << "the build tree is not readable to other users";
    // The prefix is theirs, and so is everything in it.
    struct stat file {};
    ASSERT_EQ(stat((prefix_ / "bin/loQuarn").c_str(), &file), 0);
    EXPECT_EQ(file.st_uid, otherUser);
    ASSERT_EQ(stat(desktopFile().c_str(), &file), 0);
    EXPECT_EQ(file.st_uid, otherUser);
}

TEST_F(Installed, PutsEachFileWhereDesktopsLook) {
    const fs::path files[] = {
        "bin/loQuarn",
        "libexec/loquarn/loquarn-accessibility.so",
        "libexec/loquarn/loquarn-wayland.so",
        "libexec/loquarn/loquarn-x11.so",
        "share/loQuarn/Prime.ico",
        "share/applications/" + id + ".desktop",
        "share/metainfo/" + id + ".metainfo.xml",
    };
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        EXPECT_TRUE(fs::is_regular_file(prefix_ / file));
    }
    EXPECT_EQ(access((prefix_ / "bin/loQuarn").c_str(), X_OK), 0);
    // The command in lower case, and its manual page, lead to the same files.
    const std::pair<fs::path, fs::path> links[] = {
        {"bin/loquarn", "bin/loQuarn"},
        {"share/man/man1/loquarn.1.gz", "share/man/man1/loQuarn.1.gz"},
    };
    for (const auto& [link, file] : links) {
        SCOPED_TRACE(link.string());
        EXPECT_TRUE(fs::is_symlink(prefix_ / link));
        EXPECT_TRUE(fs::equivalent(prefix_ / link, prefix_ / file));
    }
}

TEST_F(Installed, MenuEntryAndAppStreamDataValidate) {
    EXPECT_EQ(run("desktop-file-validate '" + desktopFile().string() + "'"), 0);
    EXPECT_EQ(run("appstreamcli validate --no-net '" +
                  (prefix_ / "share/metainfo" / (id + ".metainfo.xml")).string() + "' >/dev/null"),
              0);
}

TEST_F(Installed, MenuEntryNamesTheProgramItsIconAndItsFolder) {
    std::map<std::string, std::string> entry = readDesktopEntry(desktopFile());
    EXPECT_EQ(entry["Type"], "Application");
    EXPECT_EQ(entry["Name"], "loQuarn");
    EXPECT_FALSE(entry["Comment"].empty());
    EXPECT_FALSE(entry["Categories"].empty());
    // Outside /usr the program by its path, since PATH may lack the prefix's bin folder.
    EXPECT_EQ(entry["Exec"], "\"" + (prefix_ / "bin/loQuarn").string() + "\"");
    EXPECT_EQ(entry["Icon"], id);
    // The manager matches the window to its entry by WM_CLASS.
    EXPECT_EQ(entry["StartupWMClass"], "loQuarn");
    // The folder of the install, not of the build or of a default prefix.
    EXPECT_EQ(fs::path(entry["Path"]), prefix_ / "share/loQuarn");
}

TEST_F(Installed, ThemeIconsComeAtEachSizeAndDecode) {
    for (int side : {16, 24, 32, 48, 64, 128, 256}) {
        const std::string size = std::to_string(side) + "x" + std::to_string(side);
        SCOPED_TRACE(size);
        platform::IconImage icon;
        ASSERT_TRUE(platform::readIconPng(
            (prefix_ / "share/icons/hicolor" / size / "apps" / (id + ".png")).string(), icon));
        EXPECT_EQ(icon.width, side);
        EXPECT_EQ(icon.height, side);
        // Prime.ico is wider than tall: transparent above and below, opaque in the middle.
        EXPECT_EQ(icon.argb.front() >> 24, 0u);
        EXPECT_EQ(icon.argb.back() >> 24, 0u);
        EXPECT_EQ(icon.argb[static_cast<size_t>(side / 2) * side + side / 2] >> 24, 0xFFu);
    }
}

// The viewable top-level window of class `windowClass` on the display, and the process it
// names, once there is one; 0 after `patience`.
Window awaitWindowOfClass(Display* display, const std::string& windowClass, pid_t& pid) {
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    for (const auto deadline = Clock::now() + patience; Clock::now() < deadline;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
        Window found = 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes attributes{};
            XClassHint hint{};
            if (!XGetWindowAttributes(display, children[i], &attributes) ||
                attributes.map_state != IsViewable || !XGetClassHint(display, children[i], &hint))
                continue;
            if (windowClass == hint.res_class) found = children[i];
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        if (children) XFree(children);
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (found &&
            XGetWindowProperty(display, found, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                               &items, &after, &data) == Success &&
            data && items == 1) {
            pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
            XFree(data);
            return found;
        }
        if (data) XFree(data);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

// Whether the process runs still: gone, or ended and waiting for whoever adopted it.
bool running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return false;
    const size_t name = text.rfind(')');
    return name != std::string::npos && name + 2 < text.size() && text[name + 2] != 'Z';
}

// The launchers of desktops: GLib's, with the menu entry's file, and GTK's, which finds the
// entry by its id in XDG_DATA_DIRS.
struct Launcher {
    const char* name;
    std::string (*command)(const fs::path& entry);
};

const Launcher launchers[] = {
    {"gio launch", [](const fs::path& entry) { return "gio launch " + quoted(entry.string()); }},
    {"gtk-launch", [](const fs::path&) { return "gtk-launch " + id; }},
};

TEST_F(Installed, MenuEntryStartsTheInstalledProgramWhateverPathHolds) {
    x11test::Xvfb server;
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;
    Display* observer = x11test::openObserver(server.display());
    ASSERT_TRUE(observer);
    for (const Launcher& launcher : launchers) {
        SCOPED_TRACE(launcher.name);
        // A session as a desktop starts it: a PATH without the prefix, its data folder first.
        const std::string home = prefix_.parent_path().string();
        ASSERT_EQ(
            run("env -i HOME=" + quoted(home) + " PATH=/usr/bin:/bin DISPLAY=" + server.display() +
                " XDG_DATA_DIRS=" + quoted((prefix_ / "share").string() + ":/usr/share") + " " +
                launcher.command(desktopFile()) + " </dev/null >/dev/null 2>&1"),
            0);
        pid_t pid = 0;
        const Window window = awaitWindowOfClass(observer, "loQuarn", pid);
        ASSERT_NE(window, 0u) << "no window of the program";
        // The installed program, in the folder that holds its icon, which it found.
        const std::string process = "/proc/" + std::to_string(pid);
        EXPECT_TRUE(fs::equivalent(fs::read_symlink(process + "/exe"), prefix_ / "bin/loQuarn"));
        EXPECT_TRUE(fs::equivalent(fs::read_symlink(process + "/cwd"), prefix_ / "share/loQuarn"));
        std::vector<int> sides;
        for (const platform::IconImage& icon :
             x11test::awaitWindowIcons(observer, window, std::size(platform::kWindowIconSides)))
            sides.push_back(icon.width);
        EXPECT_EQ(sides, std::vector<int>(std::begin(platform::kWindowIconSides),
                                          std::end(platform::kWindowIconSides)));
        // The close box ends it, and takes the window away before the next launcher's.
        x11test::sendDeleteWindow(observer, window);
        for (const auto deadline = Clock::now() + patience;
             running(pid) && Clock::now() < deadline;)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (running(pid)) {
            kill(pid, SIGKILL);
            ADD_FAILURE() << "the program did not end on the close box";
        }
    }
    x11test::closeObserver(observer);
}

}  // namespace
