/*
 * Picks the backend from the environment and opens it, either built in (headless) or from a module
 * through openDisplayModule. A display named by LOQUARN_BACKEND is the only one tried; otherwise
 * Wayland comes before X11, and the reason each one failed is kept until the outcome is known.
 */
#include "display_choice.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display_import.h"
#include "headless.h"

namespace platform {

namespace {

// The display modules, beside the executable: a process maps only its own display's
// libraries.
constexpr char x11ModuleName[] = "loquarn-x11.so";
constexpr char waylandModuleName[] = "loquarn-wayland.so";

std::string text(const char* value) {
    return value != nullptr ? value : "";
}

}  // namespace

std::unique_ptr<Backend> openDisplay(std::string& error) {
    const std::string chosen = text(std::getenv("LOQUARN_BACKEND"));
    // No fallback for a named display: if its module fails, the caller gets null and that module's
    // reason.
    if (chosen == "x11") return openDisplayModule(x11ModuleName, error);
    if (chosen == "wayland") return openDisplayModule(waylandModuleName, error);
    if (chosen == "headless") {
        const DeviceScale scale = chosenDeviceScale(1);
        return std::make_unique<HeadlessBackend>(clampedInt(scale.edge(1920)),
                                                 clampedInt(scale.edge(1080)), scale);
    }
    // Any other value is named, and the display chosen as when it is unset.
    if (!chosen.empty())
        std::fprintf(stderr,
                     "loQuarn: LOQUARN_BACKEND=%s is not wayland, x11 or headless; the display "
                     "is chosen as when it is unset\n",
                     chosen.c_str());
    const bool waylandNamed = !text(std::getenv("WAYLAND_DISPLAY")).empty();
    // Stands as Wayland's reason when its module is not tried at all; an empty WAYLAND_DISPLAY
    // counts as unset.
    std::string wayland = "WAYLAND_DISPLAY is not set";
    if (waylandNamed) {
        std::string why;
        if (std::unique_ptr<Backend> display = openDisplayModule(waylandModuleName, why))
            return display;
        wayland = why;
    }
    std::string x11;
    if (std::unique_ptr<Backend> display = openDisplayModule(x11ModuleName, x11)) {
        // Said only when a Wayland display was named and failed; without one, X11 is the expected
        // choice and opens silently.
        if (waylandNamed) std::fprintf(stderr, "loQuarn: %s; using X11 instead\n", wayland.c_str());
        return display;
    }
    error = "no display could be opened. Wayland: " + wayland + ". X11: " + x11 + ".";
    return nullptr;
}

}  // namespace platform
