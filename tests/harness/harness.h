// Drives a Win32 program over the headless display the way a person would: keys,
// clicks and menu choices in, window state and presented pixels out.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <atomic>
#include <thread>
#include <vector>

#include "geometry.h"
#include "headless.h"

namespace platform {
// A scale in a test's name and output: 1, 1.25, 1.5, ...
std::string scaleName(DeviceScale scale);
inline void PrintTo(DeviceScale scale, std::ostream* os) { *os << scaleName(scale); }
}  // namespace platform

namespace harness {

// The scales the program is drawn at in the tests: the whole ones and desktops' fractions.
platform::DeviceScale scaleOf(int hundredths);

// The program's own WinMain, started as the Windows start-up code starts it.
int runProgram();
// The message loop of a test's own small program: translates and dispatches until WM_QUIT,
// and gives the code it came with.
int runMessageLoop();

class Session {
  public:
    // Runs `guiMain` on its own thread over a fresh headless display (or the one given),
    // in `directory` (the folder with Prime.ico when empty), and waits until it is idle.
    explicit Session(std::function<int()> guiMain = runProgram, const std::string& directory = "",
                     std::unique_ptr<platform::HeadlessBackend> display = nullptr);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    platform::HeadlessBackend& display() { return *display_; }
    // Device pixels per 96-dpi pixel on the session's display.
    platform::DeviceScale scale() const { return display_->deviceScale(); }

    // Runs `call` on the program's thread, then waits until the program is idle.
    void onGui(std::function<void()> call);
    void idle();

    // The layer's clock stands still during a session unless a test moves it: timers
    // come due, the caret blinks and clicks fall apart only when the time is stepped.
    void advanceClock(unsigned milliseconds);
    // Time enough for the next click not to make a double-click with the last.
    void pauseBetweenClicks() { advanceClock(GetDoubleClickTime() + 1); }
    // The pointer going off a window's surface.
    void pointerLeaves(HWND window);
    // The pointer shape the display shows over a window's surface.
    platform::PointerShape pointerShape(HWND window);

    // Keys: each character of `text` as a key press that types it.
    void type(const std::string& text);
    void key(unsigned virtualKey, unsigned modifiers = 0);
    void keyDown(unsigned virtualKey, unsigned modifiers = 0, unsigned char character = 0);
    void keyUp(unsigned virtualKey, unsigned modifiers = 0);

    // The mouse, at client coordinates of `window`, in the 96-dpi units the program sees:
    // the display reports the middle of the device pixels that make up that point.
    void click(HWND window, int x, int y, int button = 1);
    void mouseDown(HWND window, int x, int y, int button = 1);
    void mouseMove(HWND window, int x, int y);
    void mouseUp(HWND window, int x, int y, int button = 1);
    // The mouse at a point of a surface in device pixels, as the display reports it.
    void clickSurface(platform::SurfaceId surface, int x, int y);

    // The close box of a top-level window.
    void requestClose(HWND window);
    // The display iconifying and restoring a window, as a minimize and restore does.
    void minimizeAndRestore(HWND window);
    // The display resizing a window's content area to a size in 96-dpi units.
    void resizeContent(HWND window, int width, int height);

    // The first top-level window of a class, or null.
    HWND findTopLevel(const std::string& className);
    HWND mainWindow() { return findTopLevel("MyClass"); }
    // The child control of a class under a window, or null.
    HWND findChild(HWND parent, const std::string& className);
    HWND focus();

    // What the display shows, in device pixels: a whole surface, or a window's client area.
    platform::Pixmap surfacePixels(platform::SurfaceId surface);
    platform::Pixmap clientPixels(HWND window);
    platform::SurfaceId surfaceOf(HWND window);
    // The first shown surface of that kind (an open menu's popup, a box), or 0.
    platform::SurfaceId shownSurfaceOfKind(platform::SurfaceKind kind);
    // Top-level windows as they lie on the screen, the later ones above the earlier, on
    // white: an open menu over its window, say. The picture spans all their content areas.
    platform::Pixmap screenPixels(const std::vector<HWND>& windows);
    // The window's client area on its surface, in 96-dpi units.
    platform::Rect clientArea(HWND window);

    bool finished() const { return finished_; }
    int exitCode() const { return exitCode_; }
    // Waits for the program's thread to end; false if it is still running after `ms`.
    bool waitFinished(int ms = 5000);

  private:
    void pushMouse(HWND window, platform::Event::Type type, int x, int y, int button);

    platform::HeadlessBackend* display_ = nullptr;
    std::thread thread_;
    std::string previousDirectory_;
    std::atomic<bool> finished_{false};
    int exitCode_ = -1;
    unsigned buttonsDown_ = 0;
};

// A headless display whose device pixels are `scale` times the 96-dpi ones, with a screen
// as big in 96-dpi units as the default one.
std::unique_ptr<platform::HeadlessBackend> scaledDisplay(platform::DeviceScale scale);

// Pixels of a text line drawn by the layer's own text path, for comparing with the screen.
// Sizes and places are in 96-dpi units; the picture is drawn at the device scale.
platform::Pixmap renderText(const std::string& text, int width, int height, int x, int y,
                            COLORREF foreground, COLORREF background,
                            platform::DeviceScale scale = 1);

// A region of pixels copied out of a bigger image.
platform::Pixmap crop(const platform::Pixmap& image, const platform::Rect& area);
// Whether every pixel of `area` in `image` is `colour`.
bool allPixels(const platform::Pixmap& image, const platform::Rect& area, platform::Pixel colour);
int countPixels(const platform::Pixmap& image, const platform::Rect& area, platform::Pixel colour);

}  // namespace harness
