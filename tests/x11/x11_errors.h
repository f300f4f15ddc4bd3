// The tests' own connections to an X server. Other clients (the program, a window manager)
// create and destroy windows while a test looks at them, so a request about a window can
// fail because the window has just gone. Xlib's default error handler ends the process on
// any such error; a connection opened here keeps its errors instead, and each request's
// own result (or an ErrorTrap) says whether it failed.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace x11test {

// Opens a connection to `displayName` whose errors are recorded instead of ending the
// process; null when the server does not answer. Close it with closeObserver.
Display* openObserver(const std::string& displayName);
void closeObserver(Display* display);

// Tells whether the requests made on `display` between its construction and failed()
// failed: both ends wait for the server to have answered everything asked before them.
class ErrorTrap {
  public:
    explicit ErrorTrap(Display* display);
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    bool failed();

  private:
    Display* display_;
    unsigned long before_;
};

}  // namespace x11test
