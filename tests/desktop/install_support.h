// What the install tests share: shell commands, files' text, and installing the build tree
// into a prefix as a given user.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace installtest {

// The user installs run as when the tests run as root and want another one: nobody, who
// owns nothing of the build tree.
constexpr uid_t otherUser = 65534;

// std::system's status of a shell command.
int run(const std::string& command);
// `text` in single quotes for the shell; it holds none itself.
std::string quoted(const std::string& text);
std::string readFile(const std::filesystem::path& file);

// The prefix for a command that runs it as `user` with HOME at `home`; empty for the
// current user.
std::string asUser(uid_t user, const std::filesystem::path& home);
// Whether `user` can read the build tree, as a umask of 022 leaves it.
bool readsBuildTree(uid_t user);
// cmake --install of the build tree into `prefix` as `user`: whether it succeeded.
bool install(const std::filesystem::path& prefix, uid_t user);

}  // namespace installtest
