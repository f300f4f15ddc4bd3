// The table of the core's functions the module was handed, behind the functions' own names.
#pragma once

namespace platform {
namespace a11y {

struct CoreFunctions;

void useCoreFunctions(const CoreFunctions* functions);

}  // namespace a11y
}  // namespace platform
