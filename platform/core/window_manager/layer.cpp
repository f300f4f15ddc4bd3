// The layer's life: the system classes it registers before any program code runs,
// and the reset between tests that run several programs in one process.
#include "accessibility_core.h"
#include "classes.h"
#include "gdi.h"
#include "layer.h"
#include "layer_state.h"
#include "system_controls.h"

namespace platform {

namespace {

// Set once as the process starts, and not part of a run's state: the same controls serve
// every run.
const SystemControls* installedControls = nullptr;

void registerControls() {
    if (installedControls != nullptr) installedControls->registerClasses();
}

}  // namespace

void installSystemControls(const SystemControls* controls) {
    installedControls = controls;
}

const SystemControls* systemControls() {
    return installedControls;
}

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

// Each layer's state is replaced whole: the window manager's, the controls', GDI's.
void resetLayer() {
    if (const a11y::Hooks* hooks = a11y::hooks()) hooks->reset();
    windowManagerState() = WindowManagerState{};
    if (installedControls != nullptr) installedControls->reset();
    resetGdi();
}

}  // namespace platform
