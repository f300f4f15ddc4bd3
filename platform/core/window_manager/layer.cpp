// The layer's life: the system classes it registers before any program code runs,
// and the reset between tests that run several programs in one process.
#include "accessibility_core.h"
#include "controls.h"
#include "gdi.h"
#include "menu.h"

namespace platform {

void registerSystemClasses(void (*registerAll)());
void resetClasses();
void resetWindows();
void resetScreen();
void resetQueue();
void resetFocus();
void resetInput();
void resetIcons();
void resetTimers();
void resetPointer();

namespace {

bool started = false;

void registerControls() {
    registerEditClass();
    registerButtonClass();
    registerPopupMenuClass();
    registerMessageBoxClasses();
}

}  // namespace

void ensureStarted() {
    if (started) return;
    started = true;
    registerSystemClasses(registerControls);
}

void resetLayer() {
    if (const a11y::Hooks* hooks = a11y::hooks()) hooks->reset();
    resetWindows();
    resetScreen();
    resetQueue();
    resetFocus();
    resetInput();
    resetTimers();
    resetPointer();
    resetMenus();
    resetIcons();
    resetGdi();
    resetClasses();
}

}  // namespace platform
