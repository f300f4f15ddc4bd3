// The layer's clock, in milliseconds: the steady clock, or one that a test steps by hand so
// that timers, the caret's blinking and double-click timing can be checked without sleeping.
#pragma once

#include <cstdint>

namespace platform {

uint64_t clockMilliseconds();

// From now on the clock stands still at `start` until stepClock moves it. Safe to call
// from any thread; the layer sees the new time the next time it looks.
void useManualClock(uint64_t start);
void stepClock(uint64_t milliseconds);
void useSteadyClock();

}  // namespace platform
