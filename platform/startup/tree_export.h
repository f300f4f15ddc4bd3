// The program's accessible tree behind the table of C functions the accessibility module
// reads it through (accessibility_module.h). Whatever the tree throws in a call is caught
// here, reported and answered with "nothing".
#pragma once

#include "accessibility.h"
#include "accessibility_module.h"

namespace platform {
namespace a11y {

// The table over `tree`, which must live as long as the module may call it.
LoquarnAccessibleTree exportTree(Tree& tree);

}  // namespace a11y
}  // namespace platform
