// The accessible tree's own entry points: attaching a bridge, which turns the tree on.
#pragma once

#include "accessibility.h"

namespace platform {
namespace a11y {

// Attaches a bridge (the module's, or a test's) and installs the window manager's hooks;
// null turns both off. Attach before the program's windows are drawn to know their text.
void attachBridge(Bridge* bridge);
Tree& accessibleTree();
// Tells the bridge what changed since it last heard.
void flushAccessibility();

}  // namespace a11y
}  // namespace platform
