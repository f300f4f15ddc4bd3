// A second X client that looks at and pokes the windows under test, as a window
// manager or another program would. Its connections come from openObserver (x11_errors.h),
// so a window that vanishes under a request fails that request alone.
#pragma once

#include "geometry.h"
#include "x11_errors.h"

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace x11test {

// The window's pixels as the server holds them, 0x00RRGGBB.
platform::Pixmap readWindow(Display* display, Window window, int width, int height);
// Reads the window until it shows exactly `expected` or `patience` has passed, and returns
// what it showed last.
platform::Pixmap awaitWindowPixels(Display* display, Window window,
                                   const platform::Pixmap& expected,
                                   std::chrono::milliseconds patience);
// Where the window is on the screen.
platform::Rect placeOnScreen(Display* display, Window window);
// Destroys another client's window, as a hostile client would; false when the server
// refused, the window being gone already.
bool destroyWindow(Display* display, Window window);
// The close box: WM_DELETE_WINDOW, as window managers send it.
void sendDeleteWindow(Display* display, Window window);
// The viewable top-level windows whose _NET_WM_PID is `pid`, most recently stacked last;
// under a window manager, the client windows inside its frames.
std::vector<Window> windowsOf(Display* display, pid_t pid);
// Waits up to `patience` for a viewable window of process `pid` that `accept` takes (any,
// when null); 0 when none came.
Window waitForWindowOf(Display* display, pid_t pid, const std::function<bool(Window)>& accept,
                       std::chrono::milliseconds patience);
// Whether the window's _NET_WM_WINDOW_TYPE is the atom named `type`.
bool hasWindowType(Display* display, Window window, const char* type);
// The images of the window's _NET_WM_ICON, in the order the property holds them; empty
// when it is missing or does not hold whole images.
std::vector<platform::IconImage> windowIcons(Display* display, Window window);
// The window's icons once it carries `count` of them, or what it carries when `ms` have
// passed: the program sends its icon once its first frame is out, in pieces.
std::vector<platform::IconImage> awaitWindowIcons(Display* display, Window window, size_t count,
                                                  int ms = 15000);

// Starts a process that owns the selection (CLIPBOARD or PRIMARY) on `displayName` and
// serves `utf8` as UTF8_STRING until it is killed. Returns once it owns it. With a
// `chunk` size the text goes in pieces of that size, as owners send large texts (INCR),
// each after `pause` milliseconds.
pid_t startSelectionOwner(const std::string& displayName, const char* selection,
                          const std::string& utf8, size_t chunk = 0, int pause = 0);
// Asks the selection's owner for UTF8_STRING and waits for the answer.
bool requestSelection(Display* display, const char* selection, std::string& utf8);

// Sets the root window's RESOURCE_MANAGER, where desktops publish Xft.dpi and the like,
// to `resources`; null removes it. Programs read it as they connect.
void setResources(Display* display, const char* resources);

}  // namespace x11test
