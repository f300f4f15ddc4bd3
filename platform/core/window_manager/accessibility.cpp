// Loading the accessibility module when there is a bus to speak to, and the hooks it installs.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "accessibility_bus.h"
#include "accessibility_core.h"
#include "focus.h"
#include "font.h"
#include "menus.h"
#include "modules.h"
#include "painting.h"
#include "scale.h"
#include "system_controls.h"
#include "window.h"

namespace platform {
namespace a11y {

namespace {

const Hooks* installed = nullptr;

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
    if (!accessibilityBusPresent()) return;
    void* module = dlopen(privateModulePath(moduleName).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::fprintf(stderr, "loQuarn: no accessibility: %s\n", dlerror());
        return;
    }
    auto open = reinterpret_cast<OpenModule>(dlsym(module, openModuleSymbol));
    static const CoreFunctions core = coreFunctions();
    // On failure the module stays loaded: the types it registered with GLib point into it.
    const char* failure = open != nullptr ? open(&core) : dlerror();
    if (failure != nullptr) {
        std::fprintf(stderr, "loQuarn: no accessibility: %s\n", failure);
        return;
    }
    // The text already on the screen was drawn before the tree could note it: the windows
    // paint once more, the same pixels, and the tree reads it as it is drawn.
    for (Window* window : allWindows())
        if (window->parent == nullptr && isShowing(window)) invalidateAll(window);
}

}  // namespace a11y
}  // namespace platform
