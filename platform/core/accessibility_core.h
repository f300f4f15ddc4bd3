// The core's side of accessibility: turning it on, and the notes the window manager takes
// for it. Everything here does nothing while no bridge is attached.
#pragma once

#include <windows.h>

#include "accessibility.h"

namespace platform {
namespace a11y {

// Loads the bridge module when an accessibility bus can be reached; costs next to nothing
// when none can.
void startAccessibility();
// Attaches a bridge (the module's, or a test's) and turns the tree on; null turns it off.
void attachBridge(Bridge* bridge);
// Whether a bridge is attached: drawn text is kept and changes are tracked only then.
bool accessibilityOn();
// Tells the bridge what changed since it last heard: called when the layer comes to rest
// before waiting, and after each action a screen reader took.
void flushAccessibility();
// The keyboard focus moved: every step is announced, even one undone before the next flush.
void noteFocus(HWND focus);
Tree& accessibleTree();
// Forgets every object, as between tests; the bridge stays attached.
void resetAccessibility();

}  // namespace a11y
}  // namespace platform
