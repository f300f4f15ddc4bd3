// Icon handles, and the icons surfaces show.
#pragma once

#include <windows.h>

#include "backend.h"

namespace platform {

struct Window;

// Shows a class icon as the surface's icon on the display.
void setSurfaceIcon(Window* window, HICON icon);

}  // namespace platform
