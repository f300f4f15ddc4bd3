// Which display the program speaks to: the only code that names the concrete backends.
#pragma once

#include <memory>
#include <string>

#include "backend.h"

namespace platform {

// Opens the display LOQUARN_BACKEND names ("wayland", "x11" or "headless"). Without it:
// the Wayland compositor WAYLAND_DISPLAY names, when it answers, else the X server DISPLAY
// names, which under Wayland is XWayland. On failure returns null and says in `error` what
// was tried and why each failed.
std::unique_ptr<Backend> openDisplay(std::string& error);

}  // namespace platform
