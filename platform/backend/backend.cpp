// Choosing and holding the display backend.
#include "backend.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../headless/headless.h"
#include "../wayland/wayland_backend.h"
#include "../x11/x11_backend.h"
#include "modules.h"

namespace platform {

namespace {

std::unique_ptr<Backend>& current() {
    static std::unique_ptr<Backend> backend;
    return backend;
}

// The module stays loaded once its entry point has run, even when that failed: the
// libraries it brought may keep state of their own.
std::unique_ptr<Backend> openWaylandBackend(std::string& error) {
    void* module = dlopen(privateModulePath(waylandModuleName).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        error = std::string("cannot load the Wayland backend: ") + dlerror();
        return nullptr;
    }
    auto open = reinterpret_cast<OpenWaylandBackend>(dlsym(module, openWaylandBackendSymbol));
    if (open == nullptr) {
        error = std::string("cannot load the Wayland backend: ") + dlerror();
        dlclose(module);
        return nullptr;
    }
    return std::unique_ptr<Backend>(open(error));
}

}  // namespace

std::unique_ptr<Backend> openBackend(std::string& error) {
    const char* name = std::getenv("LOQUARN_BACKEND");
    if (name == nullptr || *name == '\0') {
        // A Wayland session's compositor first, when it answers; else the X server, which
        // under Wayland is XWayland.
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if (wayland != nullptr && *wayland != '\0') {
            std::string waylandError;
            if (std::unique_ptr<Backend> backend = openWaylandBackend(waylandError)) return backend;
            std::fprintf(stderr, "loQuarn: %s; trying X11\n", waylandError.c_str());
        }
        return openX11Backend(error);
    }
    if (std::strcmp(name, "x11") == 0) return openX11Backend(error);
    if (std::strcmp(name, "wayland") == 0) return openWaylandBackend(error);
    if (std::strcmp(name, "headless") == 0) {
        int scale = chosenDeviceScale(1);
        return std::make_unique<HeadlessBackend>(1920 * scale, 1080 * scale, scale);
    }
    error = std::string("unknown display backend \"") + name +
            "\" in LOQUARN_BACKEND (use wayland, x11 or headless)";
    return nullptr;
}

Backend& backend() {
    std::unique_ptr<Backend>& backend = current();
    if (!backend) {
        std::string error;
        backend = openBackend(error);
        if (!backend) {
            std::fprintf(stderr, "loQuarn: %s\n", error.c_str());
            std::exit(1);
        }
    }
    return *backend;
}

void installBackend(std::unique_ptr<Backend> backend) {
    current() = std::move(backend);
}

std::unique_ptr<Backend> removeBackend() {
    return std::move(current());
}

}  // namespace platform
