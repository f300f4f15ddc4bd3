// SetTimer, KillTimer and WM_TIMER on the session's clock: when timers come due, where
// they stand among other messages, and how long the queue sleeps meanwhile.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "clock.h"
#include "harness.h"

namespace {

// A headless display that notes how long the layer asks to wait for events.
class WaitingDisplay : public platform::HeadlessBackend {
  public:
    // A timeout of zero asks for a look at the queue without sleeping, so it is left out and the
    // last real wait stays on record. The lock allows lastWait() to be called from a thread other
    // than the one that waits.
    bool nextEvent(platform::Event& event, int timeoutMs) override {
        if (timeoutMs != 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            lastWait_ = timeoutMs;
        }
        return HeadlessBackend::nextEvent(event, timeoutMs);
    }
    int lastWait() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lastWait_;
    }

  private:
    std::mutex mutex_;
    int lastWait_ = 0;
};

struct Seen {
    UINT message;
    WPARAM wParam;
};
// Points at the messages of the running fixture. timerProc uses it without a null check, so it
// must be set before the program makes a window.
std::vector<Seen>* seen = nullptr;
HWND timerWindow = nullptr;

LRESULT CALLBACK timerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Just these three kinds are kept, so that messages from creating, showing or sizing a window
    // do not shift the positions the tests index.
    if (message == WM_TIMER || message == WM_PAINT || message == WM_USER)
        seen->push_back({message, wParam});
    // Child windows of the same class come through here too; the comparison keeps the end of a
    // child from ending the message loop.
    if (message == WM_DESTROY && window == timerWindow) PostQuitMessage(0);
    return DefWindowProcA(window, message, wParam, lParam);
}

int timerProgram() {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = timerProc;
    windowClass.lpszClassName = "Timed";
    RegisterClassA(&windowClass);
    timerWindow = CreateWindowExA(0, "Timed", "timed", WS_OVERLAPPEDWINDOW, 10, 10, 200, 150,
                                  nullptr, nullptr, nullptr, nullptr);
    ShowWindow(timerWindow, SW_SHOW);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    return 0;
}

// Outlives a single test, since a timer procedure gets no pointer to the fixture. A test that
// counts calls clears it first.
std::vector<UINT_PTR> procedureCalls;
void CALLBACK countingProcedure(HWND, UINT message, UINT_PTR id, DWORD) {
    if (message == WM_TIMER) procedureCalls.push_back(id);
}

class Timers : public ::testing::Test {
  protected:
    std::vector<Seen> messages;
    // Exists for its side effect: members are initialized in the order they are declared, so seen
    // points at messages before session, declared below, can start timerProgram. In the other
    // direction session is destroyed first, while messages still exists.
    std::vector<Seen>* installed = (seen = &messages);
    // Session takes ownership through the unique_ptr; this plain pointer is kept for reading
    // lastWait().
    WaitingDisplay* display = new WaitingDisplay;
    harness::Session session{timerProgram, "", std::unique_ptr<platform::HeadlessBackend>(display)};

    int timersSeen(UINT_PTR id) {
        int count = 0;
        for (const Seen& s : messages) count += s.message == WM_TIMER && s.wParam == id;
        return count;
    }
};

TEST_F(Timers, ComeDueOnTheClockAndTheQueueSleepsUntilThen) {
    session.idle();
    EXPECT_LT(display->lastWait(), 0) << "with no timer the queue waits for events alone";
    session.onGui([] { SetTimer(timerWindow, 7, 1000, nullptr); });
    EXPECT_EQ(display->lastWait(), 1000);
    session.advanceClock(400);
    EXPECT_EQ(display->lastWait(), 600);
    EXPECT_EQ(timersSeen(7), 0);
    // 400 + 599 makes 999 ms, one short of the interval, so the timer must still be silent; the
    // next single millisecond brings it due.
    session.advanceClock(599);
    EXPECT_EQ(timersSeen(7), 0);
    session.advanceClock(1);
    EXPECT_EQ(timersSeen(7), 1);
    EXPECT_EQ(display->lastWait(), 1000);

    // A late timer gives one message, not one for every interval missed.
    session.advanceClock(5500);
    EXPECT_EQ(timersSeen(7), 2);
    EXPECT_EQ(display->lastWait(), 1000);

    // Setting it again starts its interval again.
    session.advanceClock(900);
    // 900 ms into the interval the old timer had 100 ms left. The expected wait of 300 shows that
    // it was replaced, not joined by a second timer.
    session.onGui([] { SetTimer(timerWindow, 7, 300, nullptr); });
    EXPECT_EQ(display->lastWait(), 300);

    session.onGui([] { EXPECT_TRUE(KillTimer(timerWindow, 7)); });
    EXPECT_LT(display->lastWait(), 0);
    session.advanceClock(5000);
    EXPECT_EQ(timersSeen(7), 2);
    session.onGui([] { EXPECT_FALSE(KillTimer(timerWindow, 7)); });
}

TEST_F(Timers, ComeOnlyWhenNothingElseWaits) {
    // Everything happens in one call on the GUI side, before the loop takes its next message, so
    // both timers, the posted message and the paint wait together. The clear at the end drops what
    // was recorded earlier.
    session.onGui([&] {
        SetTimer(timerWindow, 1, 10, nullptr);
        SetTimer(timerWindow, 2, 20, nullptr);
        platform::stepClock(50);
        PostMessageA(timerWindow, WM_USER, 0, 0);
        InvalidateRect(timerWindow, nullptr, FALSE);
        messages.clear();
    });
    // Stops the test on a wrong count, since the lines below index four elements.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0].message, static_cast<UINT>(WM_USER));
    EXPECT_EQ(messages[1].message, static_cast<UINT>(WM_PAINT));
    // Both are late; the one due first comes first.
    EXPECT_EQ(messages[2].message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(messages[2].wParam, 1u);
    EXPECT_EQ(messages[3].wParam, 2u);
}

TEST_F(Timers, ATimerProcedureIsCalledInsteadOfTheWindow) {
    procedureCalls.clear();
    UINT_PTR id = 0;
    // Without a window the identifier passed in does not count; SetTimer returns the one it chose.
    session.onGui([&] { id = SetTimer(nullptr, 0, 100, countingProcedure); });
    ASSERT_NE(id, 0u);
    session.advanceClock(100);
    EXPECT_EQ(procedureCalls, std::vector<UINT_PTR>{id});
    // A second timer without a window gets its own identifier.
    UINT_PTR other = 0;
    session.onGui([&] { other = SetTimer(nullptr, 0, 100, countingProcedure); });
    EXPECT_NE(other, id);
    session.onGui([&] {
        KillTimer(nullptr, id);
        KillTimer(nullptr, other);
    });
    EXPECT_LT(display->lastWait(), 0);

    // A posted WM_TIMER naming a procedure no timer has calls nothing.
    session.onGui([] {
        PostMessageA(timerWindow, WM_TIMER, 3, reinterpret_cast<LPARAM>(countingProcedure));
    });
    // Still the one call from the first timer: the second was killed before the clock moved again.
    EXPECT_EQ(procedureCalls.size(), 1u);
}

TEST_F(Timers, GoWithTheirWindow) {
    HWND child = nullptr;
    session.onGui([&] {
        child = CreateWindowExA(0, "Timed", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, timerWindow,
                                nullptr, nullptr, nullptr);
        SetTimer(child, 1, 50, nullptr);
    });
    EXPECT_EQ(display->lastWait(), 50);
    session.onGui([&] { DestroyWindow(child); });
    EXPECT_LT(display->lastWait(), 0);
    // The variable still holds the handle of the destroyed window, and SetTimer must refuse it by
    // returning 0.
    session.onGui([&] { EXPECT_EQ(SetTimer(child, 1, 50, nullptr), 0u); });
}

}  // namespace
