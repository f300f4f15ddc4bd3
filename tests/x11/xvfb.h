// A private X server for one test process: Xvfb on the first free display number.
#pragma once

#include <sys/types.h>

#include <string>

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
    // Ends the server politely and waits for it.
    void stop();
    // Ends the server at once, as a crash would.
    void kill();

    // The display name, ":N".
    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace x11test
