// make uninstall after cmake --install, into a prefix that holds other programs' files and
// folders already, as a desktop user's ~/.local does: the prefix must be left exactly as it
// was, as root and as another user, and with a space in its path.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "install_support.h"

namespace {

namespace fs = std::filesystem;
using namespace installtest;

// Everything under `root`: each path's kind, mode, owner, and its text or link's target.
std::map<std::string, std::string> listing(const fs::path& root) {
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        struct stat status {};
        lstat(entry.path().c_str(), &status);
        std::string description =
            std::to_string(status.st_mode) + " " + std::to_string(status.st_uid) + " ";
        if (entry.is_symlink())
            description += "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            description += readFile(entry.path());
        entries[fs::relative(entry.path(), root).string()] = description;
    }
    return entries;
}

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

std::string uninstallCommand(uid_t user, const fs::path& prefix) {
    return asUser(user, prefix.parent_path()) + "make -s -C " + quoted(LOQUARN_SOURCE_DIR) +
           " uninstall " + quoted("PREFIX=" + prefix.string());
}

class Uninstall : public ::testing::Test {
  protected:
    void SetUp() override {
        char folder[] = "/tmp/loquarn-uninstall-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        home_ = folder;
        prefix_ = home_ / "my prefix";
        // Other programs' files, in folders the install puts files in too; a folder of the
        // install's that is there, empty, already.
        write(prefix_ / "bin/other", "#!/bin/sh\n");
        fs::permissions(prefix_ / "bin/other", fs::perms(0755));
        write(prefix_ / "share/applications/other.desktop", "[Desktop Entry]\n");
        write(prefix_ / "share/man/man1/other.1.gz", "page");
        write(prefix_ / "lib/other/data", "data");
        fs::create_directories(prefix_ / "share/icons/hicolor/48x48/apps");
        fs::create_directories(prefix_ / "share/doc");
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(home_, ignored);
    }
    // The prefix and all in it become `user`'s, who is to install there; false if `user`
    // cannot read the build tree.
    bool handTo(uid_t user) {
        if (user == geteuid()) return true;
        if (!readsBuildTree(user)) return false;
        return run("chown -R " + std::to_string(user) + ":" + std::to_string(user) + " " +
                   quoted(home_.string())) == 0;
    }

    fs::path home_;
    fs::path prefix_;
};

struct Round {
    const char* name;
    bool asOtherUser;  // nobody, when the tests run as root; else the tests' own user
    int installs;
};

void PrintTo(const Round& round, std::ostream* os) {
    *os << round.name;
}

class UninstallRound : public Uninstall, public ::testing::WithParamInterface<Round> {};

TEST_P(UninstallRound, LeavesThePrefixAsItWas) {
    uid_t user = geteuid();
    if (GetParam().asOtherUser) {
        if (geteuid() != 0) GTEST_SKIP() << "only root can install as another user";
        user = otherUser;
    }
    if (!handTo(user)) GTEST_SKIP() << "the build tree is not readable to other users";
    const auto before = listing(prefix_);
    for (int i = 0; i < GetParam().installs; ++i) ASSERT_TRUE(install(prefix_, user));
    ASSERT_TRUE(fs::exists(prefix_ / "bin/loQuarn"));
    ASSERT_TRUE(fs::exists(prefix_ / "share/icons/hicolor/48x48/apps/org.example.loQuarn.png"));
    ASSERT_EQ(run(uninstallCommand(user, prefix_) + " >/dev/null"), 0);
    const auto after = listing(prefix_);
    for (const auto& [path, description] : after)
        EXPECT_EQ(before.count(path), 1u) << path << " is left";
    for (const auto& [path, description] : before) {
        ASSERT_EQ(after.count(path), 1u) << path << " is gone";
        EXPECT_EQ(after.at(path), description) << path << " changed";
    }
}

const Round rounds[] = {
    {"AsTheTestsUser", false, 1},
    {"AsAnotherUser", true, 1},
    {"AfterTwoInstalls", false, 2},
};

INSTANTIATE_TEST_SUITE_P(Rounds, UninstallRound, ::testing::ValuesIn(rounds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Uninstall, KeepsWhatElseWasPutInTheFoldersItMade) {
    ASSERT_TRUE(install(prefix_, geteuid()));
    write(prefix_ / "libexec/loquarn/notes.txt", "mine");
    ASSERT_EQ(run(uninstallCommand(geteuid(), prefix_) + " >/dev/null"), 0);
    EXPECT_EQ(readFile(prefix_ / "libexec/loquarn/notes.txt"), "mine");
    EXPECT_FALSE(fs::exists(prefix_ / "libexec/loquarn/loquarn-x11.so"));
    EXPECT_FALSE(fs::exists(prefix_ / "bin/loQuarn"));
    EXPECT_FALSE(fs::exists(prefix_ / "share/loQuarn"));
}

TEST_F(Uninstall, RefusesAPrefixWithoutAnInstall) {
    const auto before = listing(prefix_);
    const fs::path errors = home_ / "errors";
    EXPECT_NE(run(uninstallCommand(geteuid(), prefix_) + " 2>" + quoted(errors.string())), 0);
    // CMake wraps its messages' lines.
    std::string said = readFile(errors);
    std::replace(said.begin(), said.end(), '\n', ' ');
    EXPECT_NE(said.find("not installed under " + prefix_.string()), std::string::npos) << said;
    fs::remove(errors);
    EXPECT_EQ(listing(prefix_), before);
}

}  // namespace
