/*
 * Runs a small window program inside a harness session and lets a test on another thread question
 * it. hostMain creates the parent and its control on the program's thread, publishes their handles
 * in a mutex-guarded scene and enters the message loop; hostProcedure then adds each WM_COMMAND to
 * that scene. Handles and notifications are read from the scene under the lock, while questions to
 * a window itself go through the session's onGui. The scene is one per process, so two hosts alive
 * together would overwrite each other's handles.
 */
#include "control_host.h"

#include <mutex>

namespace controls {

namespace {

// What the host window saw, written on the program's thread and read by the test.
struct Scene {
    std::mutex mutex;
    HWND top = nullptr;
    HWND control = nullptr;
    std::vector<Notification> notifications;
};

Scene& scene() {
    static Scene instance;
    return instance;
}

LRESULT CALLBACK hostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND: {
            std::lock_guard<std::mutex> lock(scene().mutex);
            // The capture is read while the notification is being handled, since it may have
            // changed by the time a test looks.
            scene().notifications.push_back(
                {LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam), GetCapture()});
            return 0;
        }
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

int hostMain(const ControlSettings& settings) {
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(0x400000);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = hostProcedure;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = CreateSolidBrush(RGB(189, 252, 251));
    windowClass.lpszClassName = "ControlHost";
    RegisterClassA(&windowClass);
    HWND top = CreateWindowExA(0, "ControlHost", "Controls", WS_OVERLAPPEDWINDOW, 100, 100, 350,
                               275, nullptr, nullptr, instance, nullptr);
    ShowWindow(top, SW_SHOW);
    UpdateWindow(top);
    // The place's right and bottom are passed as a width and a height. For a child window the menu
    // argument carries its id, which comes back in the low word of WM_COMMAND.
    HWND control = CreateWindowExA(
        0, settings.className, settings.text, settings.style, settings.place.left,
        settings.place.top, settings.place.right, settings.place.bottom, top,
        reinterpret_cast<HMENU>(static_cast<intptr_t>(settings.id)), instance, nullptr);
    if (settings.limit != 0)
        SendMessageA(control, EM_LIMITTEXT, static_cast<WPARAM>(settings.limit), 0);
    SetFocus(control);
    {
        // Locked only after SetFocus: hostProcedure takes this same non-recursive mutex on this
        // thread, so a notification sent while it was held would deadlock. Clearing the list drops
        // what creation and focusing reported.
        std::lock_guard<std::mutex> lock(scene().mutex);
        scene().top = top;
        scene().control = control;
        scene().notifications.clear();
    }
    return harness::runMessageLoop();
}

}  // namespace

// The settings are captured by value so that the lambda does not depend on the argument's
// lifetime; their strings are only pointers and must outlive the session.
ControlHost::ControlHost(const ControlSettings& settings)
    : session_([settings] { return hostMain(settings); }) {}

HWND ControlHost::top() const {
    std::lock_guard<std::mutex> lock(scene().mutex);
    return scene().top;
}

HWND ControlHost::control() const {
    std::lock_guard<std::mutex> lock(scene().mutex);
    return scene().control;
}

LRESULT ControlHost::send(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // control() releases the lock before the message is sent, so hostProcedure can take it for a
    // WM_COMMAND sent in reply.
    HWND window = control();
    session_.onGui([&] { result = SendMessageA(window, message, wParam, lParam); });
    return result;
}

std::string ControlHost::text() {
    // Longer text is cut to 255 characters and its terminator.
    char buffer[256] = {};
    HWND window = control();
    session_.onGui([&] { GetWindowTextA(window, buffer, sizeof buffer); });
    return buffer;
}

HWND ControlHost::capture() {
    HWND window = nullptr;
    session_.onGui([&] { window = GetCapture(); });
    return window;
}

std::pair<DWORD, DWORD> ControlHost::selection() {
    DWORD start = 0;
    DWORD end = 0;
    // The two pointers receive full 32-bit positions; the packed return value has only 16 bits for
    // each.
    send(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
}

int ControlHost::textWidth(const std::string& text) {
    SIZE size{0, 0};
    HWND window = control();
    session_.onGui([&] {
        HDC dc = GetDC(window);
        GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
        ReleaseDC(window, dc);
    });
    return size.cx;
}

std::vector<Notification> ControlHost::notifications() const {
    std::lock_guard<std::mutex> lock(scene().mutex);
    return scene().notifications;
}

int ControlHost::count(int code) const {
    int matching = 0;
    for (const Notification& n : notifications())
        if (n.code == code) ++matching;
    return matching;
}

void ControlHost::clearNotifications() {
    std::lock_guard<std::mutex> lock(scene().mutex);
    scene().notifications.clear();
}

void ControlHost::shiftClick(int x, int y) {
    platform::Rect client = session_.clientArea(control());
    platform::Event event;
    event.surface = session_.surfaceOf(control());
    event.x = static_cast<int>(session_.scale().edge(client.left + x));
    event.y = static_cast<int>(session_.scale().edge(client.top + y));
    event.button = 1;
    event.modifiers = platform::ShiftKey;
    // The motion comes first, so that the pointer is already in place when the button goes down.
    for (auto type : {platform::Event::Type::Motion, platform::Event::Type::ButtonDown,
                      platform::Event::Type::ButtonUp}) {
        event.type = type;
        session_.display().push(event);
    }
    session_.idle();
}

}  // namespace controls
