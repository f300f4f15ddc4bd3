// Sending and posting messages, and the messages the queue makes.
#pragma once

#include <windows.h>

#include "backend.h"

namespace platform {

struct Window;

// Messages.
LRESULT sendMessage(Window* window, UINT message, WPARAM wParam, LPARAM lParam);
void postMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
MSG makeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
MSG makeKeyMessage(HWND window, UINT message, WPARAM key, LPARAM lParam, unsigned char character);

}  // namespace platform
