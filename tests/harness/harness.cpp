/*
 * Runs a program's GUI code on a thread of its own against a headless display, while the test's
 * thread feeds it input and reads back its pixels. Setting up a Session prepares the working
 * folder, clock, display and font before that thread starts, and the destructor undoes this after
 * joining it. Input methods turn window coordinates or characters into platform events, push them
 * on the display's queue and, apart from the bare keyDown, keyUp and pushMouse, wait for idle
 * before returning. The free functions near the end work on scales and pictures, for comparing
 * what was drawn.
 */
#include "harness.h"

#include <unistd.h>

#include <chrono>
#include <strings.h>

#include <cstring>
#include <stdexcept>

#include "clock.h"
#include "controls.h"
#include "font.h"
#include "layer.h"
#include "scale.h"
#include "window.h"

namespace harness {

namespace {

// Only handed on to WinMain; nothing here reads through the pointer.
HINSTANCE const programInstance = reinterpret_cast<HINSTANCE>(0x400000);

// Where the session's clock starts: far enough from zero that nothing looks like it came
// just after an event at time zero.
constexpr uint64_t startTime = 1000000;

// A key of 0 means the table has no key for the character; type() then still sends the character
// itself.
struct KeyStroke {
    unsigned key = 0;
    unsigned modifiers = 0;
};

// The key a US keyboard types a character with.
KeyStroke strokeFor(unsigned char character) {
    // Virtual-key codes of letters are those of the capitals, so 'a' becomes key 'A' without
    // Shift, and 'A' the same key with it.
    if (character >= 'a' && character <= 'z')
        return {static_cast<unsigned>(character - 'a' + 'A'), 0u};
    if (character >= 'A' && character <= 'Z') return {character, platform::ShiftKey};
    if (character >= '0' && character <= '9') return {character, 0u};
    switch (character) {
        case ' ':
            return {VK_SPACE, 0u};
        case '.':
            return {0xBE, 0u};
        case ',':
            return {0xBC, 0u};
        case '-':
            return {0xBD, 0u};
        case '+':
            // Plus is the shifted character of its key on a US keyboard, so Shift has to go with
            // it.
            return {0xBB, platform::ShiftKey};
        default:
            return {0, 0u};
    }
}

// The character a key press types, as the display reports it.
unsigned char characterFor(unsigned key, unsigned modifiers) {
    bool shift = (modifiers & platform::ShiftKey) != 0;
    if (key >= 'A' && key <= 'Z') {
        // Control is tested before Shift, since Ctrl with a letter types a control code either
        // way: Ctrl+V gives 86 - 65 + 1 = 22.
        if (modifiers & platform::ControlKey) return static_cast<unsigned char>(key - 'A' + 1);
        return static_cast<unsigned char>(shift ? key : key - 'A' + 'a');
    }
    if (key >= '0' && key <= '9') return static_cast<unsigned char>(key);
    switch (key) {
        case VK_SPACE:
            return ' ';
        case VK_RETURN:
            return '\r';
        case VK_BACK:
            return '\b';
        case VK_ESCAPE:
            return 0x1B;
        case VK_TAB:
            return '\t';
        default:
            // Keys such as the arrows and Delete type nothing, so their events carry character 0.
            return 0;
    }
}

// Throws on an unknown handle, because the callers use the result without checking it for null.
platform::Window* windowOf(HWND handle) {
    platform::Window* window = platform::findWindow(handle);
    if (window == nullptr) throw std::runtime_error("no such window");
    return window;
}

}  // namespace

// Has the shape Session expects of its guiMain; what WinMain returns becomes the session's exit
// code. The command line is a literal with its const cast away, so the program must not write to
// it.
int runProgram() {
    return WinMain(programInstance, nullptr, const_cast<LPSTR>(""), SW_SHOWDEFAULT);
}

// GetMessageA returns 0 on WM_QUIT, whose wParam holds the code given to PostQuitMessage, and that
// code becomes the result.
int runMessageLoop() {
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}

Session::Session(std::function<int()> guiMain, const std::string& directory,
                 std::unique_ptr<platform::HeadlessBackend> display) {
    char previous[4096];
    // If this fails, previousDirectory_ stays empty and the destructor leaves the working folder
    // alone.
    if (getcwd(previous, sizeof previous) != nullptr) previousDirectory_ = previous;
    std::string folder = directory.empty() ? std::string(LOQUARN_RESOURCE_DIR) : directory;
    // The working folder belongs to the whole process, so sessions must not overlap.
    if (chdir(folder.c_str()) != 0) throw std::runtime_error("cannot enter " + folder);

    platform::startSystemControls();
    platform::useManualClock(startTime);
    if (!display) display = std::make_unique<platform::HeadlessBackend>();
    // Taken before the unique_ptr is moved away on the next line. The pointer does not own the
    // display, so it must not be used after removeBackend in the destructor.
    display_ = display.get();
    platform::installBackend(std::move(display));
    std::string error;
    if (!platform::Font::loadDefault(error)) throw std::runtime_error(error);

    // Started last, since the program may use the clock, display and font at once. The exit code
    // is stored before finished_, because finished_ is what waitFinished and the destructor look
    // at.
    thread_ = std::thread([this, guiMain] {
        exitCode_ = guiMain();
        finished_ = true;
        display_->markStopped();
    });
    idle();
}

// A program that is still running is made to end first; one that has finished by itself only needs
// joining.
Session::~Session() {
    if (!finished_) {
        display_->runOnLayerThread([] {
            // Destroying a top-level window destroys its children too, so those are passed over.
            for (platform::Window* window : platform::allWindows())
                if (window->parent == nullptr) DestroyWindow(window->handle);
            // PostQuitMessage reaches the queue of the thread that calls it, so this has to run on
            // the program's thread to end its loop.
            PostQuitMessage(0);
        });
    }
    // The layer and the display may be taken down only once the program's thread, which uses both,
    // is gone.
    thread_.join();
    platform::resetLayer();
    platform::removeBackend();
    platform::useSteadyClock();
    if (!previousDirectory_.empty() && chdir(previousDirectory_.c_str()) != 0) {
        // The next test starts from wherever it is; nothing more to do here.
    }
}

void Session::idle() {
    display_->waitIdle();
}

bool Session::waitFinished(int ms) {
    // Measured in real time: the manual clock stands still while this thread waits, so a deadline
    // on it would not come.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!finished_ && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return finished_;
}

void Session::onGui(std::function<void()> call) {
    display_->runOnLayerThread(std::move(call));
    idle();
}

void Session::advanceClock(unsigned milliseconds) {
    // Step first, wake second: a layer woken before the step would still see the old time.
    platform::stepClock(milliseconds);
    // The layer looks at its timers again when it wakes.
    onGui([] {});
}

void Session::pointerLeaves(HWND window) {
    platform::Event event;
    event.type = platform::Event::Type::PointerLeft;
    // The event names the top-level window's surface, so a child control's handle does the same as
    // its parent's.
    event.surface = surfaceOf(window);
    display_->push(event);
    idle();
}

platform::PointerShape Session::pointerShape(HWND window) {
    return display_->surface(surfaceOf(window)).pointer;
}

// Does not wait, so several events can be queued in a row; a test calling it directly must call
// idle() before looking at the result.
void Session::keyDown(unsigned virtualKey, unsigned modifiers, unsigned char character) {
    platform::Event event;
    event.type = platform::Event::Type::KeyDown;
    event.key = virtualKey;
    event.character = character;
    event.modifiers = modifiers;
    display_->push(event);
}

void Session::keyUp(unsigned virtualKey, unsigned modifiers) {
    platform::Event event;
    event.type = platform::Event::Type::KeyUp;
    event.key = virtualKey;
    event.modifiers = modifiers;
    display_->push(event);
}

void Session::key(unsigned virtualKey, unsigned modifiers) {
    // Here the character follows from the key, where type() goes from character to key.
    keyDown(virtualKey, modifiers, characterFor(virtualKey, modifiers));
    keyUp(virtualKey, modifiers);
    idle();
}

void Session::type(const std::string& text) {
    // The whole text is queued before the one wait at the end. Shift travels as a modifier on the
    // stroke, with no key event of its own: "aB" sends key 'A' plain, then key 'B' with Shift.
    for (char c : text) {
        unsigned char character = static_cast<unsigned char>(c);
        KeyStroke stroke = strokeFor(character);
        keyDown(stroke.key, stroke.modifiers, character);
        keyUp(stroke.key, stroke.modifiers);
    }
    idle();
}

// Takes x and y in 96-dpi pixels from the window's client corner, adds that corner's place in the
// surface, and only then scales to device pixels.
void Session::pushMouse(HWND window, platform::Event::Type type, int x, int y, int button) {
    platform::Window* target = windowOf(window);
    platform::Rect client = platform::clientInSurface(target);
    platform::Event event;
    event.type = type;
    event.surface = platform::topLevelOf(target)->surface;
    // The middle of the 96-dpi pixel's device pixels.
    platform::DeviceScale scale = this->scale();
    // At scale 2, pixel 3 covers device pixels 6 and 7, and 6 + (8 - 6) / 2 gives 7; at scale 1 it
    // stays 3.
    auto middle = [&](int logical) {
        const int64_t left = scale.edge(logical);
        return static_cast<int>(left + (scale.edge(logical + 1) - left) / 2);
    };
    event.x = middle(client.left + x);
    event.y = middle(client.top + y);
    event.button = button;
    display_->push(event);
}

// Leaves the button down, so mouseMove and then mouseUp complete a drag.
void Session::mouseDown(HWND window, int x, int y, int button) {
    pushMouse(window, platform::Event::Type::ButtonDown, x, y, button);
    idle();
}

void Session::mouseMove(HWND window, int x, int y) {
    pushMouse(window, platform::Event::Type::Motion, x, y, 0);
    idle();
}

void Session::mouseUp(HWND window, int x, int y, int button) {
    pushMouse(window, platform::Event::Type::ButtonUp, x, y, button);
    idle();
}

void Session::click(HWND window, int x, int y, int button) {
    // The pointer arrives before the button goes down, as it would with a real mouse.
    pushMouse(window, platform::Event::Type::Motion, x, y, 0);
    pushMouse(window, platform::Event::Type::ButtonDown, x, y, button);
    pushMouse(window, platform::Event::Type::ButtonUp, x, y, button);
    idle();
}

// Takes x and y as the surface's own device pixels, unscaled, unlike click(). It suits a surface
// found by shownSurfaceOfKind, for which the test needs no window handle.
void Session::clickSurface(platform::SurfaceId surface, int x, int y) {
    platform::Event event;
    event.surface = surface;
    event.x = x;
    event.y = y;
    event.button = 1;
    event.type = platform::Event::Type::Motion;
    display_->push(event);
    event.type = platform::Event::Type::ButtonDown;
    display_->push(event);
    event.type = platform::Event::Type::ButtonUp;
    display_->push(event);
    idle();
}

void Session::requestClose(HWND window) {
    platform::Event event;
    event.type = platform::Event::Type::Close;
    event.surface = surfaceOf(window);
    display_->push(event);
    idle();
}

void Session::minimizeAndRestore(HWND window) {
    platform::Event event;
    event.surface = surfaceOf(window);
    event.type = platform::Event::Type::Minimized;
    display_->push(event);
    // Lets the program deal with being minimized before the restore is queued.
    idle();
    event.type = platform::Event::Type::Restored;
    display_->push(event);
    idle();
}

void Session::resizeContent(HWND window, int width, int height) {
    platform::Window* top = platform::topLevelOf(windowOf(window));
    platform::Rect content = platform::contentRect(top);
    platform::Event event;
    event.type = platform::Event::Type::Configured;
    event.surface = top->surface;
    // The upper left corner stays in place; width and height are 96-dpi pixels and are scaled
    // together with it.
    event.content = platform::placedOnDevice(
        platform::Rect{content.left, content.top, content.left + width, content.top + height},
        scale());
    display_->push(event);
    idle();
}

// Window class names ignore case in Windows, hence strcasecmp. The first match is returned, or
// null when there is none.
HWND Session::findTopLevel(const std::string& className) {
    for (platform::Window* window : platform::allWindows())
        if (window->parent == nullptr &&
            strcasecmp(window->windowClass->name.c_str(), className.c_str()) == 0)
            return window->handle;
    return nullptr;
}

// Looks at direct children only, and gives null for an unknown parent instead of throwing.
HWND Session::findChild(HWND parent, const std::string& className) {
    platform::Window* window = platform::findWindow(parent);
    if (window == nullptr) return nullptr;
    for (platform::Window* child : window->children)
        if (strcasecmp(child->windowClass->name.c_str(), className.c_str()) == 0)
            return child->handle;
    return nullptr;
}

HWND Session::focus() {
    return GetFocus();
}

platform::SurfaceId Session::surfaceOf(HWND window) {
    return platform::topLevelOf(windowOf(window))->surface;
}

platform::SurfaceId Session::shownSurfaceOfKind(platform::SurfaceKind kind) {
    for (platform::SurfaceId surface : display_->surfaces()) {
        const platform::HeadlessBackend::SurfaceState state = display_->surface(surface);
        // A surface of the right kind that is hidden does not count; 0 stands for none found.
        if (state.settings.kind == kind && state.visible) return surface;
    }
    return 0;
}

platform::Rect Session::clientArea(HWND window) {
    return platform::clientInSurface(windowOf(window));
}

platform::Pixmap Session::surfacePixels(platform::SurfaceId surface) {
    return display_->surface(surface).frame;
}

platform::Pixmap Session::screenPixels(const std::vector<HWND>& windows) {
    platform::Rect area;
    auto contentOf = [&](HWND window) {
        return platform::placedOnDevice(
            platform::contentRect(platform::topLevelOf(windowOf(window))), scale());
    };
    // Grows the area to enclose every window's content: spans 100 to 200 and 150 to 300 give 100
    // to 300, so the second window is copied from column 50.
    for (HWND window : windows) {
        platform::Rect content = contentOf(window);
        area = area.empty() ? content
                            : platform::Rect{std::min(area.left, content.left),
                                             std::min(area.top, content.top),
                                             std::max(area.right, content.right),
                                             std::max(area.bottom, content.bottom)};
    }
    platform::Pixmap picture;
    picture.resize(area.width(), area.height(), 0xFFFFFF);
    // Later windows are copied over earlier ones, so the list has to run from the bottom window to
    // the top one.
    for (HWND window : windows) {
        platform::Rect content = contentOf(window);
        platform::Pixmap pixels = surfacePixels(surfaceOf(window));
        // The frame and the content may differ in size, so only what both have is copied.
        for (int y = 0; y < std::min(pixels.height, content.height()); ++y)
            std::copy_n(pixels.row(y), std::min(pixels.width, content.width()),
                        picture.row(content.top - area.top + y) + (content.left - area.left));
    }
    return picture;
}

platform::Pixmap Session::clientPixels(HWND window) {
    // The client area is in 96-dpi pixels but the frame in device pixels, so it is converted
    // before cropping.
    return crop(surfacePixels(surfaceOf(window)), platform::toDevice(clientArea(window), scale()));
}

platform::DeviceScale scaleOf(int hundredths) {
    // Multiplies before dividing, as 150 / 100 in whole numbers would lose the half.
    return platform::DeviceScale::fromUnits(hundredths * platform::DeviceScale::unit / 100);
}

std::unique_ptr<platform::HeadlessBackend> scaledDisplay(platform::DeviceScale scale) {
    // The screen keeps its size in 96-dpi pixels at each scale: at 1.5 it has 2880 by 1620 device
    // pixels.
    return std::make_unique<platform::HeadlessBackend>(static_cast<int>(scale.edge(1920)),
                                                       static_cast<int>(scale.edge(1080)), scale);
}

platform::Pixmap renderText(const std::string& text, int width, int height, int x, int y,
                            COLORREF foreground, COLORREF background,
                            platform::DeviceScale scale) {
    auto pixel = [](COLORREF c) {
        // A COLORREF has red in its lowest byte, a Pixel has blue there: RGB(189, 252, 251)
        // becomes 0xBDFCFB.
        return (static_cast<platform::Pixel>(GetRValue(c)) << 16) |
               (static_cast<platform::Pixel>(GetGValue(c)) << 8) | GetBValue(c);
    };
    platform::Pixmap image;
    image.resize(static_cast<int>(scale.edge(width)), static_cast<int>(scale.edge(height)),
                 pixel(background));
    platform::Font::deviceFont(scale).draw(image, {image.bounds()}, x, y,
                                           text.data(), static_cast<int>(text.size()),
                                           pixel(foreground), pixel(background), true);
    return image;
}

platform::Pixmap crop(const platform::Pixmap& image, const platform::Rect& area) {
    // Clipped to the image, so the part can be smaller than asked: columns 8 to 14 of an image 10
    // wide give 2.
    platform::Rect r = area.intersect(image.bounds());
    platform::Pixmap part;
    part.resize(r.width(), r.height(), 0);
    for (int y = 0; y < r.height(); ++y)
        std::copy_n(image.row(r.top + y) + r.left, r.width(), part.row(y));
    return part;
}

int countPixels(const platform::Pixmap& image, const platform::Rect& area, platform::Pixel colour) {
    platform::Rect r = area.intersect(image.bounds());
    int count = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (image.at(x, y) == colour) ++count;
    return count;
}

bool allPixels(const platform::Pixmap& image, const platform::Rect& area, platform::Pixel colour) {
    platform::Rect r = area.intersect(image.bounds());
    // Compared with the clipped area, since pixels outside the image are never counted.
    return countPixels(image, r, colour) == r.width() * r.height();
}

}  // namespace harness

namespace platform {

// Written without the locale's decimal point, so that names are the same everywhere.
std::string scaleName(DeviceScale scale) {
    // Undoes scaleOf: 1.5 times the unit gives 150 again.
    const int hundredths = scale.units() * 100 / DeviceScale::unit;
    std::string name = std::to_string(hundredths / 100);
    if (hundredths % 100 != 0) {
        // The tens digit is written even when it is 0, and a last 0 is dropped: 105 gives "1_05",
        // 125 "1_25", 150 "1_5" and 200 just "2".
        name += "_" + std::to_string(hundredths % 100 / 10);
        if (hundredths % 10 != 0) name += std::to_string(hundredths % 10);
    }
    return name;
}

}  // namespace platform
