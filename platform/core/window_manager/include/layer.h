// The layer's life: started once per process or test, reset between tests.
#pragma once

#include <windows.h>

namespace platform {

void ensureStarted();
void resetLayer();

}  // namespace platform
