// Loading the accessibility module when there is a bus to speak to, and the hooks it installs.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "accessibility_core.h"
#include "focus.h"
#include "font.h"
#include "menus.h"
#include "modules.h"
#include "scale.h"
#include "system_controls.h"
#include "window.h"

namespace platform {
namespace a11y {

namespace {

const Hooks* installed = nullptr;

// Whether a session bus, or the accessibility bus itself, can be reached: a look at the
// environment and at most one file, so that a desktop without one pays nothing.
bool busReachable() {
    const char* disabled = std::getenv("NO_AT_BRIDGE");
    if (disabled != nullptr && std::string(disabled) == "1") return false;
    for (const char* variable : {"AT_SPI_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return true;
    }
    // The session bus of a systemd user session, which D-Bus finds without any variable.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') return false;
    struct stat socketStat;
    return stat((std::string(runtime) + "/bus").c_str(), &socketStat) == 0 &&
           S_ISSOCK(socketStat.st_mode);
}

Font& defaultFont() {
    return Font::defaultFont();
}

Backend& currentBackend() {
    return backend();
}

Rect logicalToDevice(const Rect& logical) {
    return toDevice(logical);
}

CoreFunctions coreFunctions() {
    CoreFunctions core{};
    core.findWindow = findWindow;
    core.allWindows = allWindows;
    core.topLevelOf = topLevelOf;
    core.isShowing = isShowing;
    core.acceptsInput = acceptsInput;
    core.contentRect = contentRect;
    core.focusWindow = focusWindow;
    core.activeWindow = activeWindow;
    core.findMenu = findMenu;
    core.menuBarItemRect = menuBarItemRect;
    core.popupItemRect = popupItemRect;
    core.itemLabel = itemLabel;
    if (const SystemControls* controls = systemControls()) {
        core.menuOfPopup = controls->menuOfPopup;
        core.hotItemOfPopup = controls->hotItemOfPopup;
        core.isPopupMenuWindow = controls->isPopupMenuWindow;
        core.chooseOpenMenuItem = controls->chooseOpenMenuItem;
        core.editView = controls->editView;
        core.editCharacterBox = controls->editCharacterBox;
        core.editPositionAt = controls->editPositionAt;
    }
    core.defaultFont = defaultFont;
    core.backend = currentBackend;
    core.toDevice = logicalToDevice;
    core.deviceScale = deviceScale;
    core.setHooks = setHooks;
    core.sendMessage = SendMessageA;
    core.postMessage = PostMessageA;
    core.getWindowRect = GetWindowRect;
    core.clientToScreen = ClientToScreen;
    core.setFocus = SetFocus;
    core.getFocus = GetFocus;
    core.getCapture = GetCapture;
    core.getWindowTextLength = GetWindowTextLengthA;
    core.isWindow = IsWindow;
    return core;
}

}  // namespace

void setHooks(const Hooks* hooks) {
    installed = hooks;
}

const Hooks* hooks() {
    return installed;
}

void startAccessibility() {
    if (!busReachable()) return;
    void* module = dlopen(privateModulePath(moduleName).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::fprintf(stderr, "loQuarn: no accessibility: %s\n", dlerror());
        return;
    }
    auto open = reinterpret_cast<OpenModule>(dlsym(module, openModuleSymbol));
    static const CoreFunctions core = coreFunctions();
    std::string error;
    // On failure the module stays loaded: the types it registered with GLib point into it.
    if (open != nullptr && !open(&core, error) && !error.empty())
        std::fprintf(stderr, "loQuarn: no accessibility: %s\n", error.c_str());
}

}  // namespace a11y
}  // namespace platform
