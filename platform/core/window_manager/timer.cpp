// SetTimer and KillTimer: timers belong to the thread's queue, which hands out WM_TIMER
// only when nothing else is waiting and sleeps no longer than the next timer allows.
#include <algorithm>
#include <climits>
#include <vector>

#include "clock.h"
#include "layer_state.h"
#include "timers.h"
#include "window.h"

namespace platform {

namespace {

// The shortest and longest intervals Windows accepts; others are brought within them.
constexpr UINT shortestInterval = 0x0000000A;
constexpr UINT longestInterval = 0x7FFFFFFF;

TimerTable& table() {
    return windowManagerState().timers;
}

Timer* find(HWND window, UINT_PTR id) {
    for (Timer& timer : table().timers)
        if (timer.window == window && timer.id == id) return &timer;
    return nullptr;
}

}  // namespace

bool takeDueTimer(MSG& out, HWND filter, bool remove) {
    uint64_t now = clockMilliseconds();
    // The timer due first goes first, so a short one cannot starve a long one.
    Timer* next = nullptr;
    for (Timer& timer : table().timers) {
        if (filter != nullptr && timer.window != filter) continue;
        if (timer.due <= now && (next == nullptr || timer.due < next->due)) next = &timer;
    }
    if (next == nullptr) return false;
    out = MSG{next->window,
              WM_TIMER,
              next->id,
              reinterpret_cast<LPARAM>(next->procedure),
              static_cast<DWORD>(now),
              {0, 0}};
    // A late timer does not pile up messages: the next one is an interval from now.
    if (remove) next->due = now + next->interval;
    return true;
}

int millisecondsToNextTimer() {
    auto& timers = table().timers;
    if (timers.empty()) return -1;
    uint64_t now = clockMilliseconds();
    uint64_t soonest = UINT64_MAX;
    for (const Timer& timer : timers) soonest = std::min(soonest, timer.due);
    if (soonest <= now) return 0;
    return static_cast<int>(std::min<uint64_t>(soonest - now, INT_MAX));
}

bool timerHasProcedure(HWND window, UINT_PTR id, TIMERPROC procedure) {
    Timer* timer = find(window, id);
    return timer != nullptr && timer->procedure == procedure;
}

void dropTimers(HWND window) {
    auto& timers = table().timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [&](const Timer& timer) { return timer.window == window; }),
                 timers.end());
}

}  // namespace platform

using namespace platform;

UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC timerProc) {
    if (window != nullptr && findWindow(window) == nullptr) return 0;
    UINT interval = std::max(shortestInterval, std::min(elapse, longestInterval));
    TimerTable& timers = table();
    // Without a window the identifier is the layer's to choose, unless it names a timer
    // already set this way, which is then replaced.
    if (window == nullptr && find(nullptr, id) == nullptr) id = timers.nextThreadTimer++;
    Timer* timer = find(window, id);
    if (timer == nullptr) {
        timers.timers.push_back(Timer{});
        timer = &timers.timers.back();
        timer->window = window;
        timer->id = id;
    }
    timer->interval = interval;
    timer->procedure = timerProc;
    timer->due = clockMilliseconds() + interval;
    // With a window, success is any value but 0, even for the identifier 0.
    return window != nullptr && id == 0 ? 1 : id;
}

BOOL WINAPI KillTimer(HWND window, UINT_PTR id) {
    auto& timers = table().timers;
    for (auto it = timers.begin(); it != timers.end(); ++it)
        if (it->window == window && it->id == id) {
            timers.erase(it);
            return TRUE;
        }
    return FALSE;
}

DWORD WINAPI GetTickCount(void) {
    return static_cast<DWORD>(clockMilliseconds());
}
