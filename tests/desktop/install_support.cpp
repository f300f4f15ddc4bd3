/*
 * Puts shell command lines together from quoted pieces and judges them by exit status, so an
 * install or a read check can run under another user's id.
 */
#include "install_support.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace installtest {

int run(const std::string& command) {
    return std::system(command.c_str());
}

std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string asUser(uid_t user, const std::filesystem::path& home) {
    if (user == geteuid()) return "";
    const std::string id = std::to_string(user);
    // Ends in a space, as callers append the command directly; only that command changes ids, the
    // tests' process keeps its own.
    return "setpriv --reuid=" + id + " --regid=" + id +
           " --clear-groups env HOME=" + quoted(home.string()) + " ";
}

bool readsBuildTree(uid_t user) {
    return run(asUser(user, "/") + "test -r " + quoted(LOQUARN_BUILD_DIR "/cmake_install.cmake")) ==
           0;
}

bool install(const std::filesystem::path& prefix, uid_t user) {
    // Standard output alone is dropped: cmake's errors still show beside a failed test.
    return run(asUser(user, prefix.parent_path()) + quoted(LOQUARN_CMAKE) + " --install " +
               quoted(LOQUARN_BUILD_DIR) + " --prefix " + quoted(prefix.string()) +
               " >/dev/null") == 0;
}

}  // namespace installtest
