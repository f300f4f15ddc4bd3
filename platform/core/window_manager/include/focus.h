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
// A window going away gives up the activation (to its owner, when that can take it) and
// the focus, with the messages that tell it, as Windows does before WM_DESTROY.
void withdrawFocus(Window* window);
void forgetWindow(Window* window);  // drops focus, capture and activation held by it
Window* focusWindow();
Window* activeWindow();
Window* captureWindow();
void setKeyState(unsigned virtualKey, bool down);

}  // namespace platform
