// Where the desktop's accessibility bus is, found and watched as toolkits find it: its
// address in AT_SPI_BUS_ADDRESS, the one the display publishes, or the answer of the owner
// of org.a11y.Bus on the session bus. The watch runs on a thread of its own and waits on no
// bus for more than a bound, so that no bus peer, silent or slow, holds the program up; the
// program hears of what it found through a descriptor its wait polls.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {
namespace a11y {

struct BusNews {
    enum class Kind {
        Up,             // a bus answers at `address`
        Down,           // the bus that was up went away
        Failed,         // no bus could be reached: `message` says why
        Connected,      // the work handed to connect is done
        ConnectFailed,  // it failed: `message` says why
    };
    Kind kind = Kind::Down;
    std::string address;
    std::string message;
};

class AccessibilityBusWatch {
  public:
    // Starts watching, with the address the display publishes now (empty for none); null
    // with NO_AT_BRIDGE=1. The watch lives as long as the process.
    static AccessibilityBusWatch* start(const std::string& displayAddress);

    // Readable while news waits.
    virtual int descriptor() const = 0;
    virtual std::vector<BusNews> news() = 0;
    // Runs `work` on the watch's thread, where it may wait on the bus that is up; its
    // outcome comes as Connected or ConnectFailed.
    virtual void connect(std::function<bool(std::string& error)> work) = 0;
    // The display published another address, or none.
    virtual void displayAddressChanged(const std::string& address) = 0;

  protected:
    ~AccessibilityBusWatch() = default;
};

}  // namespace a11y
}  // namespace platform
