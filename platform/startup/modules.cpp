/*
 * Locates a module file relative to the running executable, not the working directory.
 */
#include "modules.h"

#include <unistd.h>

namespace platform {

std::string privateModulePath(const char* name) {
    char path[4096];
    // readlink adds no terminating zero, so `length` alone marks the path's end.
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return name;
    std::string folder(path, static_cast<size_t>(length));
    folder.erase(folder.rfind('/') + 1);
    std::string beside = folder + name;
    if (access(beside.c_str(), R_OK) == 0) return beside;
    return folder + "../libexec/loquarn/" + name;
}

}  // namespace platform
