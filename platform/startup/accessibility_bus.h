// Whether the desktop's accessibility bus is there to be spoken to.
#pragma once

namespace platform {
namespace a11y {

// True when AT_SPI_BUS_ADDRESS names the bus, the display publishes its address, or a
// process owns its name on the session bus; never with NO_AT_BRIDGE=1. Asks the display
// and the session bus, so it is called once the first frame is on the screen.
bool accessibilityBusPresent();

}  // namespace a11y
}  // namespace platform
