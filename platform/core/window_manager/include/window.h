// The window tree: what the layer knows of every window, and the lookups from handles.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "backend.h"
#include "region.h"

namespace platform {

struct WindowClass;
struct Menu;

struct Window {
    HWND handle = nullptr;
    WindowClass* windowClass = nullptr;
    WNDPROC procedure = nullptr;
    std::string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    int id = 0;  // the control identifier of a child
    HINSTANCE instance = nullptr;
    LONG_PTR userData = 0;
    std::vector<unsigned char> extra;  // the class's extra window bytes

    Window* parent = nullptr;       // set for child windows
    Window* owner = nullptr;        // set for owned top-level windows
    std::vector<Window*> children;  // bottom to top

    // A top-level window's rectangle is in screen coordinates, a child's in its parent's
    // client coordinates. The client rectangle is relative to the window rectangle.
    Rect rect;
    Rect client;

    HMENU menu = nullptr;      // a top-level window's menu bar
    HWND lastFocus = nullptr;  // a top-level window's: where the focus was last inside it

    Region update;  // in client coordinates
    bool erasePending = false;
    bool frameDirty = false;  // the non-client parts (border, menu bar) need drawing
    bool iconic = false;
    bool destroying = false;

    // Only top-level windows have a surface and its pixels.
    SurfaceId surface = 0;
    // The class icon goes to the display once the window's first frame is presented:
    // making the sizes a display wants would otherwise hold that frame up.
    bool iconPending = false;
    Pixmap pixels;  // in device pixels: the content area times the device scale
    Region dirty;   // in device pixels, waiting to be presented

    bool visible() const { return (style & WS_VISIBLE) != 0; }
    bool enabled() const { return (style & WS_DISABLED) == 0; }
    bool isChild() const { return (style & WS_CHILD) != 0; }
};

struct WindowClass {
    std::string name;
    WNDPROC procedure = nullptr;
    HINSTANCE instance = nullptr;
    UINT style = 0;
    int extraBytes = 0;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    bool system = false;  // provided by the layer: a program cannot unregister it
};

// Lookups: null for handles that are not (or no longer) windows.
Window* findWindow(HWND handle);
Window* topLevelOf(Window* window);
// Whether the window and all its ancestors are visible, and its top level is not iconic.
bool isShowing(const Window* window);
// Whether input may reach the window: it and its top level are enabled.
bool acceptsInput(const Window* window);
// Whether `window` is `outer` or lies inside it; false for a null window.
bool isWithin(const Window* window, const Window* outer);
// The window's client area in its top level's surface pixels.
Rect clientInSurface(const Window* window);
// The window's whole rectangle in its top level's surface pixels.
Rect windowInSurface(const Window* window);
// Every window, in creation order.
std::vector<Window*> allWindows();
// The topmost visible child (at any depth) under a client point of `window`, or `window`.
Window* childAt(Window* window, int x, int y);
// The top-level window that owns a surface.
Window* windowOfSurface(SurfaceId surface);

// Applies a new rectangle, telling the display (unless it came from there), the window
// and the update regions.
void moveWindowTo(Window* window, const Rect& rect, bool repaint, bool fromDisplay);

// Asks the display where a top-level window is and takes that position, since a window
// manager may move a window without telling it.
void takeDisplayPlace(Window* window);

// The last window handle given out, and freeing the destroyed windows made after one: no
// window procedure still running can hold those.
uintptr_t lastWindowHandle();
void collectDestroyedWindows(uintptr_t createdAfter);

// Window metrics of Windows 10 at 96 dpi.
constexpr int captionHeight = 23;
constexpr int sizingFrame = 8;  // the sizing border and its padding
// The smallest outer size the user may drag a window to, SM_CXMINTRACK and SM_CYMINTRACK:
// the caption's buttons across, the caption and the frame down.
constexpr int minimumTrackWidth = 136;
constexpr int minimumTrackHeight = captionHeight + 2 * sizingFrame;

// Non-client geometry of a top-level window.
struct FrameMetrics {
    int left = 0, top = 0, right = 0, bottom = 0;  // frame and caption around the content
    int menuBar = 0;                               // menu bar height inside the content
};
FrameMetrics frameMetrics(const Window* window);
// Recomputes the client rectangle from the window rectangle and styles.
void updateClientRect(Window* window);
// The content (menu bar and client) of a top-level window, in screen coordinates.
Rect contentRect(const Window* window);

}  // namespace platform
