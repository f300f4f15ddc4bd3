// The module's entry point: the Wayland backend behind the plain C boundary.
#include "display_export.h"
#include "wayland_backend.h"

extern "C" __attribute__((visibility("default"))) const LoquarnDisplayFunctions* loquarnOpenDisplay(
    LoquarnDisplay** display, char* error, size_t size) noexcept {
    return platform::exportDisplay(
        [](std::string& why) {
            return std::unique_ptr<platform::Backend>(loquarnOpenWaylandBackend(why));
        },
        display, error, size);
}
