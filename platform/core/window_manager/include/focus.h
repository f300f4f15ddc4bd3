// Keyboard focus, activation, capture and the keyboard state.
#pragma once

#include <windows.h>

#include "backend.h"

namespace platform {

struct Window;

// Focus and activation.
void activate(Window* window);
// No window of ours is active any more: the focus goes, to come back on activation.
void deactivate(Window* window);
void forgetWindow(Window* window);  // drops focus, capture and activation held by it
Window* focusWindow();
Window* activeWindow();
Window* captureWindow();
void setKeyState(unsigned virtualKey, bool down);

}  // namespace platform
