// The core's side of accessibility. The accessible tree and the bridge to the desktop's
// protocol live in a module of their own (platform/a11y), loaded only when an accessibility bus
// can be reached. The core only tells it, through these hooks, what happens that it could not
// find out later, and lends it the functions it reads the windows with.
#pragma once

#include <windows.h>

#include <string>

#include "backend.h"
#include "geometry.h"

namespace platform {

class Font;
class Region;
struct Menu;
struct Window;
struct EditView;

namespace a11y {

// Installed by the accessible tree when a screen reader's bridge is attached; none is
// installed otherwise, and the window manager then does nothing at all for it.
struct Hooks {
    // TextOutA drew a run in the client area of one of the program's windows, at client
    // (x, y), clipped to `clip` (client coordinates).
    void (*textDrawn)(HWND window, int x, int y, const char* text, int length, const Region& clip);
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

// The core's functions the module uses. The module is not linked against the program, so
// they are handed to it when it is loaded.
struct CoreFunctions {
    Window* (*findWindow)(HWND);
    std::vector<Window*> (*allWindows)();
    Window* (*topLevelOf)(Window*);
    bool (*isShowing)(const Window*);
    bool (*acceptsInput)(const Window*);
    Rect (*contentRect)(const Window*);
    Window* (*focusWindow)();
    Window* (*activeWindow)();
    Menu* (*findMenu)(HMENU);
    Rect (*menuBarItemRect)(Window*, int);
    Rect (*popupItemRect)(const Menu*, int, int);
    HMENU (*menuOfPopup)(HWND);
    int (*hotItemOfPopup)(HWND);
    std::string (*itemLabel)(const std::string&);
    bool (*isPopupMenuWindow)(HWND);
    bool (*chooseOpenMenuItem)(HWND, int);
    bool (*editView)(HWND, EditView&);
    Rect (*editCharacterBox)(HWND, size_t);
    size_t (*editPositionAt)(HWND, int);
    Font& (*defaultFont)();
    Backend& (*backend)();
    Rect (*toDevice)(const Rect&);
    int (*deviceScale)();
    void (*setHooks)(const Hooks*);
    LRESULT (*sendMessage)(HWND, UINT, WPARAM, LPARAM);
    BOOL (*postMessage)(HWND, UINT, WPARAM, LPARAM);
    BOOL (*getWindowRect)(HWND, LPRECT);
    BOOL (*clientToScreen)(HWND, LPPOINT);
    HWND (*setFocus)(HWND);
    HWND (*getFocus)();
    HWND (*getCapture)();
    int (*getWindowTextLength)(HWND);
    BOOL (*isWindow)(HWND);
};

// The module's one entry point: connects to the accessibility bus, attaches the bridge and
// returns null; on failure returns why, in text the module keeps (it is never unloaded).
// It throws nothing.
using OpenModule = const char* (*)(const CoreFunctions* core) noexcept;
constexpr char openModuleSymbol[] = "loquarnOpenAccessibility";
constexpr char moduleName[] = "loquarn-accessibility.so";

// Loads the module when an accessibility bus is there (accessibility_bus.h). The start-up
// calls it once the first frame is on the screen.
void startAccessibility();

}  // namespace a11y
}  // namespace platform
