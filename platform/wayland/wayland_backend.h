// The Wayland display backend: one xdg surface per window, drawn from the core's pixels
// through shared-memory buffers.
#pragma once

#include <string>

#include "backend.h"

// The backend is a module of its own (display_module.h), loaded only where a compositor is
// to be spoken to, so that an X11 session maps none of the Wayland libraries.

// Connects to the compositor that WAYLAND_DISPLAY names. On failure returns null and says
// in `error` which compositor it tried.
platform::Backend* loquarnOpenWaylandBackend(std::string& error);
