// The program's private modules, loaded at run time only when a session needs them.
#pragma once

#include <string>

namespace platform {

// Where the module file `name` lies: beside the executable in the build, in
// ../libexec/loquarn once installed, outside the folders the dynamic linker searches.
std::string privateModulePath(const char* name);

}  // namespace platform
