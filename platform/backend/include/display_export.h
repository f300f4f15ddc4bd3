// A display module's side of the boundary (display_module.h): its backend behind the
// table of C functions. Every call is caught here, so nothing the module throws leaves it.
#pragma once

#include <memory>
#include <string>

#include "backend.h"
#include "display_module.h"

namespace platform {

// Opens the module's backend with `open` and hands it over as the boundary wants it: what
// the module's entry point returns. A failure, thrown or returned, is written to `error`.
using OpenModuleBackend = std::unique_ptr<Backend> (*)(std::string& error);
const LoquarnDisplayFunctions* exportDisplay(OpenModuleBackend open, LoquarnDisplay** display,
                                             char* error, size_t size) noexcept;

}  // namespace platform
