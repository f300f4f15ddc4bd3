// The layer's life: the system classes it registers before any program code runs,
// and the reset between tests that run several programs in one process.
#include "accessibility_core.h"
#include "controls.h"
#include "gdi.h"
#include "layer_state.h"
#include "menu.h"

namespace platform {

void registerSystemClasses(void (*registerAll)());

namespace {

void registerControls() {
    registerEditClass();
    registerButtonClass();
    registerPopupMenuClass();
    registerMessageBoxClasses();
}

}  // namespace

WindowManagerState& windowManagerState() {
    static WindowManagerState state;
    return state;
}

void ensureStarted() {
    ClassRegistry& classes = windowManagerState().classes;
    if (classes.systemClassesRegistered) return;
    classes.systemClassesRegistered = true;
    registerSystemClasses(registerControls);
}

// Each layer's state is replaced whole, the one that holds the others' handles first.
void resetLayer() {
    if (const a11y::Hooks* hooks = a11y::hooks()) hooks->reset();
    windowManagerState() = WindowManagerState{};
    resetControls();
    resetIcons();
    resetGdi();
}

}  // namespace platform
