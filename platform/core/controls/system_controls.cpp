// The table through which the window manager below reaches the system controls and menus.
#include "controls.h"
#include "menu.h"

namespace platform {

namespace {

void registerClasses() {
    registerEditClass();
    registerButtonClass();
    registerPopupMenuClass();
    registerMessageBoxClasses();
}

bool isMenu(HMENU menu) {
    return findMenu(menu) != nullptr;
}

constexpr SystemControls controls{registerClasses, resetControls, trackMenuBar, trackMenuKey,
                                  isMenu,          paintMenuBar,  menuBarItemAt, hoverMenuBar,
                                  destroyMenuTree};

}  // namespace

void startSystemControls() {
    installSystemControls(&controls);
}

}  // namespace platform
