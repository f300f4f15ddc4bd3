// A private X server for one test process: Xvfb on the first free display number.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace x11test {

class Xvfb {
  public:
    Xvfb() = default;
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    ~Xvfb() { stop(); }

    // Starts the server with a screen of `screen` ("WIDTHxHEIGHTxDEPTH") and waits until it
    // accepts connections. On failure says why.
    bool start(std::string& error, const std::string& screen = "1280x1024x24");
    // Starts instead a server whose screen can change size (RandR), as a window on the
    // display `host`: Xephyr, since Xvfb keeps its screen's size.
    bool startResizable(const std::string& host, std::string& error);
    // Ends the server politely and waits for it.
    void stop();
    // Ends the server at once, as a crash would.
    void kill();
    // Whether the server still runs; one that ended is reaped, and not stopped again.
    bool running();

    // The display name, ":N".
    const std::string& display() const { return display_; }

  private:
    bool launch(const char* program, const std::vector<std::string>& arguments,
                const std::string& host, std::string& error);

    pid_t pid_ = -1;
    std::string display_;
};

// Runs a shell command of X clients (xdotool, xclip, ...) in a UTF-8 locale whatever the
// caller's: xdotool reads the text it is to type in the locale's encoding and refuses
// UTF-8 in the C locale. Answers std::system's status.
int runClients(const std::string& command);

}  // namespace x11test
