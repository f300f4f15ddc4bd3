// All that the window manager keeps between calls, in one place: a run of the program starts
// from a value-initialised WindowManagerState, and the reset between runs replaces it whole,
// so nothing can be left out of it. Only the window manager's own files include this.
#pragma once

#include <windows.h>

#include <bitset>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "backend.h"
#include "ico.h"
#include "window.h"

namespace platform {

struct QueueState {
    std::deque<MSG> posted;
    std::deque<MSG> input;
    bool quitPosted = false;
    int quitCode = 0;
    unsigned long posts = 0;  // messages ever posted, to notice ones posted meanwhile
    // For each window procedure running on the stack, the last window handle given out
    // when it was called: callers up the stack can only hold windows made before.
    std::vector<uintptr_t> calls;
    DWORD messageTicks = 0;  // the time stamp of the last message handed out
};

struct FocusState {
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    std::bitset<256> keysDown;
};

// The last button press, which a second one may make a double-click.
struct Press {
    bool valid = false;
    HWND window = nullptr;
    int button = 0;
    uint64_t time = 0;
    int x = 0;  // in surface pixels
    int y = 0;
};

struct InputState {
    HWND hoverWindow = nullptr;
    Press lastPress;
    // Whether Alt went down and up with no other key between: that opens the menu bar.
    bool altAlone = false;
    // Whether the last press came from the keyboard rather than a mouse button.
    bool lastPressByKey = false;
};

struct PointerState {
    HCURSOR current = nullptr;
    SurfaceId surface = 0;
    std::map<SurfaceId, PointerShape> shown;  // what each surface was last told to show
};

struct Timer {
    HWND window = nullptr;
    UINT_PTR id = 0;
    UINT interval = 0;
    uint64_t due = 0;
    TIMERPROC procedure = nullptr;
};

struct TimerTable {
    std::vector<Timer> timers;
    UINT_PTR nextThreadTimer = 1;  // identifiers of timers without a window
};

struct WindowTable {
    std::map<uintptr_t, std::unique_ptr<Window>> windows;
    // Destroyed windows stay allocated until no window procedure can still be running on
    // them, nor any caller up the stack hold them.
    std::vector<std::unique_ptr<Window>> destroyed;
    uintptr_t nextHandle = 0x10000;
};

struct ClassRegistry {
    std::vector<std::unique_ptr<WindowClass>> classes;
    // System classes are registered by the layer before any program code runs.
    bool registeringSystemClasses = false;
    bool systemClassesRegistered = false;
};

// LoadImageA's icons, by handle.
struct IconTable {
    std::map<uintptr_t, IconImage> icons;
    uintptr_t nextHandle = 0x30000;
};

struct WindowManagerState {
    ClassRegistry classes;
    WindowTable windows;
    Rect knownScreen;  // the screen as last read from the display; empty until then
    // The scale the windows are drawn at, in 120ths: the display's, unless a change to
    // another could not be made; 0 until the display is first asked.
    int drawnScaleUnits = 0;
    int refusedScaleUnits = 0;  // the last scale that could not be taken, told once
    QueueState queue;
    FocusState focus;
    InputState input;
    PointerState pointer;
    TimerTable timers;
    IconTable icons;
    // What the start-up put off until a window's first frame is on the screen.
    void (*afterFirstFrame)() = nullptr;
};

WindowManagerState& windowManagerState();

}  // namespace platform
