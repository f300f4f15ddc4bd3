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
// Tells the bridge again which windows are active and where the focus is, as if they had
// just come: for a screen reader that starts listening late.
void announceWhereFocusIs();

}  // namespace a11y
}  // namespace platform
