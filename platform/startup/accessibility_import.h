// The program's side of the boundary to the accessibility module (accessibility_module.h).
#pragma once

#include <memory>
#include <string>

#include "accessibility.h"

namespace platform {
namespace a11y {

// The module's bridge, opened but not yet connected to a bus.
class LoadedBridge : public Bridge {
  public:
    // Connects to the bus AT_SPI_BUS_ADDRESS names, waiting on it: called on a thread of its
    // own while nothing else of the bridge is called. False with a reason.
    virtual bool connect(std::string& error) = 0;
    // Lets go of a bus that went away, so that connect may be called again.
    virtual void disconnect() = 0;
};

// Loads the module file at `path` and opens its bridge over `tree`, which must live for good.
// On failure returns null and says why in `error`. The module stays loaded either way: the
// types it registered with GLib point into it.
std::unique_ptr<LoadedBridge> openAccessibilityModuleFile(const std::string& path, Tree& tree,
                                                          std::string& error);

// Watches for the accessibility bus (accessibility_bus.h) from the program's wait; when one is
// up, loads the module over the program's tree, connects it off the program's thread and
// attaches it; when it goes away, lets go and waits for the next. The start-up calls it once
// the first frame is on the screen.
void startAccessibility();

}  // namespace a11y
}  // namespace platform
