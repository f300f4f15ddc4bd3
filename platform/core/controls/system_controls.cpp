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

constexpr SystemControls controls{registerClasses,  resetControls,      trackMenuBar,
                                  trackMenuKey,     isPopupMenuWindow,  menuOfPopup,
                                  hotItemOfPopup,   chooseOpenMenuItem, editView,
                                  editCharacterBox, editPositionAt};

}  // namespace

void startSystemControls() {
    installSystemControls(&controls);
}

}  // namespace platform
