// The program's side of the boundary to a display module (display_module.h).
#pragma once

#include <memory>
#include <string>

#include "backend.h"

namespace platform {

// Loads the module file `name` from the program's private folder and opens its display.
// On failure returns null and says why in `error`. A module whose entry point has run stays
// loaded, even when that failed: the libraries it brought may keep state of their own.
std::unique_ptr<Backend> openDisplayModule(const char* name, std::string& error);
// The same for the module file at `path`.
std::unique_ptr<Backend> openDisplayModuleFile(const std::string& path, std::string& error);

}  // namespace platform
