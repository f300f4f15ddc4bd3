// The registry of window classes.
#pragma once

#include <windows.h>

#include "backend.h"

namespace platform {

struct Window;
struct WindowClass;

// Window classes.
WindowClass* findClass(const char* name);
// Registers the layer's own classes, which no program can unregister.
void registerSystemClasses(void (*registerAll)());

}  // namespace platform
