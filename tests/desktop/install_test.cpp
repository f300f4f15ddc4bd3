// cmake --install into a fresh prefix, then what a desktop does with it: validate the menu
// entry and the AppStream data, find the theme icons at each size, and start the program
// as the menu entry says, where it must find its window icon.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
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
#include "png.h"
#include "program_process.h"
#include "x11_observer.h"
#include "xvfb.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A bound against hanging only: nothing here measures speed.
constexpr auto patience = std::chrono::seconds(15);
const std::string id = LOQUARN_DESKTOP_ID;

int run(const std::string& command) {
    return std::system(command.c_str());
}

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
        installed_ = run("'" LOQUARN_CMAKE "' --install '" LOQUARN_BUILD_DIR "' --prefix '" +
                         prefix_.string() + "' >/dev/null") == 0;
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        fs::remove_all(prefix_.parent_path(), ignored);
    }
    void SetUp() override { ASSERT_TRUE(installed_) << "cmake --install failed"; }

    static fs::path desktopFile() { return prefix_ / "share/applications" / (id + ".desktop"); }

    inline static fs::path prefix_;
    inline static bool installed_ = false;
};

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
    EXPECT_EQ(entry["Exec"], "loQuarn");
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

TEST_F(Installed, ProgramStartedAsTheMenuEntrySaysShowsItsIcon) {
    std::map<std::string, std::string> entry = readDesktopEntry(desktopFile());
    x11test::Xvfb server;
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;
    Display* observer = XOpenDisplay(server.display().c_str());
    ASSERT_TRUE(observer);
    // Exec names the program on PATH, where the prefix's bin folder puts it.
    x11test::ProgramProcess program((prefix_ / "bin" / entry["Exec"]).string(), entry["Path"],
                                    server.display());
    ASSERT_GT(program.pid(), 0);
    Window window = 0;
    for (const auto deadline = Clock::now() + patience; !window && Clock::now() < deadline;) {
        const std::vector<Window> windows = x11test::windowsOf(observer, program.pid());
        if (!windows.empty())
            window = windows.front();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_NE(window, 0u) << program.errorOutput();

    std::vector<int> sides;
    for (const platform::IconImage& icon :
         x11test::awaitWindowIcons(observer, window, std::size(platform::kWindowIconSides)))
        sides.push_back(icon.width);
    EXPECT_EQ(sides, std::vector<int>(std::begin(platform::kWindowIconSides),
                                      std::end(platform::kWindowIconSides)));
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(observer, window, &hint));
    EXPECT_EQ(std::string(hint.res_class), entry["StartupWMClass"]);
    XFree(hint.res_name);
    XFree(hint.res_class);
    XCloseDisplay(observer);
}

}  // namespace
