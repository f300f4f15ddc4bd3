// The X11 display backend: one X window per surface, drawn from the core's pixels.
#pragma once

#include <memory>
#include <string>

#include "backend.h"

namespace platform {

// The backend is a module of its own (display_module.h), so that a Wayland session maps
// none of the X11 libraries; the tests link it straight.

// Connects to the display that DISPLAY names. On failure returns null and says in
// `error` which display it tried.
std::unique_ptr<Backend> openX11Backend(std::string& error);

// The X window that shows a surface of an X11 backend, or 0 when there is none. Lets
// tests and diagnostics look at the window from another connection.
unsigned long x11WindowOf(Backend& backend, SurfaceId surface);

}  // namespace platform
