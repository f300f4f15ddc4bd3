// A private headless Wayland compositor for one test process, in its own runtime
// directory: sway (wlroots) or Weston. Clients reach it through the settings it gives.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "geometry.h"

namespace wltest {

class Compositor {
  public:
    // NestedSway is sway whose outputs are windows of a second, headless sway: an output
    // of it can be unplugged, as a monitor is, where headless sway cannot take one away.
    enum class Kind { Sway, Weston, NestedSway };

    // `scale` is the output's scale, as a HiDPI desktop sets it (sway only).
    explicit Compositor(Kind kind, int scale = 1) : kind_(kind), scale_(scale) {}
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;
    ~Compositor();

    // Starts it and waits until it takes clients (and, for sway, until its seat has a
    // pointer and a keyboard). On failure says why.
    bool start(std::string& error);
    // Ends it at once, as a crash would.
    void kill();
    // Before start: Weston shows its output as a window on this X display instead of
    // headless, and takes the pointer from it (XTest moves it, relative moves only).
    void showOnXDisplay(const std::string& display) { xDisplay_ = display; }

    // The name of sway's output `number` (from 1), as its backend names outputs.
    std::string outputName(int number) const;
    // Unplugs an output of a nested sway (its window on the host closes) and waits until
    // sway has let it go; false when it could not or did not.
    bool unplugOutput(const std::string& name) const;

    // What a client needs in its environment to reach it ("NAME=value").
    std::vector<std::string> clientSettings() const;
    // Runs a shell command as a client of the compositor; gives its exit status.
    int run(const std::string& command) const;
    // Runs a shell command as a client; gives what it wrote to standard output.
    std::string output(const std::string& command) const;

    const std::string& runtimeDirectory() const { return directory_; }

  private:
    bool waitForSockets(std::string& error);
    bool startInputDevices(std::string& error);
    std::string log() const;
    std::string environmentPrefix() const;

    bool isSway() const { return kind_ != Kind::Weston; }

    Kind kind_;
    int scale_;
    // The headless sway a nested one shows its outputs on, and whether this is such a host.
    std::unique_ptr<Compositor> host_;
    bool hostsNested_ = false;
    std::string xDisplay_;
    pid_t pid_ = -1;
    pid_t pointer_ = -1;
    pid_t keyboard_ = -1;
    std::string directory_;
    std::string socket_;
    std::string ipc_;
};

// A toplevel window of a client as sway shows it, in layout pixels.
struct Toplevel {
    long id = 0;
    std::string appId;
    std::string title;
    platform::Rect place;
};
std::vector<Toplevel> toplevelsOf(const Compositor& sway, pid_t pid);

// The pixels of an area of the layout, through grim (sway) as 0x00RRGGBB: in device
// pixels, so twice the area's size on an output at scale 2.
bool capture(const Compositor& sway, const platform::Rect& area, platform::Pixmap& pixels);

}  // namespace wltest
