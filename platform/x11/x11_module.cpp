// The module's entry point: the X11 backend behind the plain C boundary.
#include "display_export.h"
#include "x11_backend.h"

extern "C" __attribute__((visibility("default"))) const LoquarnDisplayFunctions* loquarnOpenDisplay(
    LoquarnDisplay** display, char* error, size_t size) noexcept {
    return platform::exportDisplay(platform::openX11Backend, display, error, size);
}
