// The program's side of the boundary to the accessibility module (accessibility_module.h).
#pragma once

#include <memory>
#include <string>

#include "accessibility.h"

namespace platform {
namespace a11y {

// Loads the module file at `path` and opens its bridge over `tree`, which must live for good.
// On failure returns null and says why in `error`. The module stays loaded either way: the
// types it registered with GLib point into it.
std::unique_ptr<Bridge> openAccessibilityModuleFile(const std::string& path, Tree& tree,
                                                    std::string& error);

// When an accessibility bus is there (accessibility_bus.h), loads the module over the
// program's tree and attaches its bridge. The start-up calls it once the first frame is on
// the screen.
void startAccessibility();

}  // namespace a11y
}  // namespace platform
