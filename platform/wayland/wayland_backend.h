// The Wayland display backend: one xdg surface per window, drawn from the core's pixels
// through shared-memory buffers.
#pragma once

#include <memory>
#include <string>

#include "../backend/backend.h"

namespace platform {

// Connects to the compositor that WAYLAND_DISPLAY names. On failure returns null and
// says in `error` which compositor it tried.
std::unique_ptr<Backend> openWaylandBackend(std::string& error);

}  // namespace platform
