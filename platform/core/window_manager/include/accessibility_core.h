// The window manager's side of accessibility. The accessible tree (platform/a11y/tree) sits
// above the window manager and the controls and reads the windows itself; the window manager
// only tells it, through these hooks, what happens that it could not find out later.
#pragma once

#include <windows.h>

#include "backend.h"
#include "geometry.h"

namespace platform {

class Region;
struct TextCells;

namespace a11y {

// Installed by the accessible tree when a screen reader's bridge is attached; none is
// installed otherwise, and the window manager then does nothing at all for it.
struct Hooks {
    // TextOutA drew a run in the client area of one of the program's windows, in the cells
    // GDI laid it out in, clipped to `clip` (client coordinates).
    void (*textDrawn)(HWND window, const char* text, int length, const TextCells& cells,
                      const Region& clip);
    // FillRect filled an area of such a client area (client coordinates).
    void (*areaFilled)(HWND window, const Rect& area);
    // SetFocus moved the keyboard focus, or it went with its window.
    void (*focusChanged)(HWND focus);
    // A key went down or up, before the program hears of it; true when the screen reader
    // took it for a command of its own, and the program is not to get it.
    bool (*keyEvent)(const Event& event);
    // The layer comes to rest before it waits for events.
    void (*atRest)();
    // The layer is reset, as between tests: every object is forgotten.
    void (*reset)();
};

void setHooks(const Hooks* hooks);
const Hooks* hooks();

// Who hears that the display published another accessibility bus address: the start-up's
// watch of the bus, which asks the display again. Null for no one.
void onAccessibilityBusPublished(void (*listener)());
// The display said so.
void accessibilityBusPublished();

}  // namespace a11y
}  // namespace platform
