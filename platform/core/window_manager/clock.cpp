/*
 * Gives the time from the steady clock or, while a flag is set, from a stored counter; both are
 * atomics.
 */
#include "clock.h"

#include <atomic>
#include <chrono>

namespace platform {

namespace {

std::atomic<bool> manual{false};
std::atomic<uint64_t> manualTime{0};

}  // namespace

uint64_t clockMilliseconds() {
    if (manual) return manualTime;
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void useManualClock(uint64_t start) {
    // Stored before the flag, so a reader seeing the flag also sees this start.
    manualTime = start;
    manual = true;
}

void stepClock(uint64_t milliseconds) {
    manualTime += milliseconds;
}

void useSteadyClock() {
    manual = false;
}

}  // namespace platform
