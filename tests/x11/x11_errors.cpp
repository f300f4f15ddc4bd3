#include "x11_errors.h"

#include <map>
#include <mutex>

namespace x11test {

namespace {

// Xlib has one error handler for the whole process: this one counts the errors of the
// connections opened here and hands the others on to the handler that was there before
// (the default one, or the X11 backend's when a test runs the backend in this process).
std::mutex guard;
std::map<Display*, unsigned long> errorCounts;
XErrorHandler previous = nullptr;

int countOrPass(Display* display, XErrorEvent* error) {
    XErrorHandler next = nullptr;
    {
        std::lock_guard<std::mutex> lock(guard);
        const auto found = errorCounts.find(display);
        if (found != errorCounts.end()) {
            ++found->second;
            return 0;
        }
        next = previous;
    }
    return next ? next(display, error) : 0;
}

unsigned long errorCount(Display* display) {
    std::lock_guard<std::mutex> lock(guard);
    const auto found = errorCounts.find(display);
    return found == errorCounts.end() ? 0 : found->second;
}

}  // namespace

Display* openObserver(const std::string& displayName) {
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display) return nullptr;
    std::lock_guard<std::mutex> lock(guard);
    errorCounts[display] = 0;
    // Installed again at every opening: a backend opened since may have put its own in.
    const XErrorHandler replaced = XSetErrorHandler(countOrPass);
    if (replaced != countOrPass) previous = replaced;
    return display;
}

void closeObserver(Display* display) {
    if (!display) return;
    // Closing waits for the server's last answers, errors among them.
    XCloseDisplay(display);
    std::lock_guard<std::mutex> lock(guard);
    errorCounts.erase(display);
}

ErrorTrap::ErrorTrap(Display* display) : display_(display) {
    XSync(display_, False);
    before_ = errorCount(display_);
}

bool ErrorTrap::failed() {
    XSync(display_, False);
    return errorCount(display_) != before_;
}

}  // namespace x11test
