// SetTimer timers, which belong to the queue.
#pragma once

#include <windows.h>

#include "backend.h"

namespace platform {

// Timers go with their window.
void dropTimers(HWND window);
// The due timer's WM_TIMER for a window (any, when null), taken off when `remove` says so.
bool takeDueTimer(MSG& out, HWND filter, bool remove);
// How long the queue may sleep before a timer is due; -1 without timers.
int millisecondsToNextTimer();
bool timerHasProcedure(HWND window, UINT_PTR id, TIMERPROC procedure);

}  // namespace platform
