// All that the menus and controls keep between calls, in one place, replaced whole by the
// reset between runs. Only the controls' own files include this.
#pragma once

#include <map>
#include <memory>

#include "menu.h"

namespace platform {

class MenuLoop;

struct MenuTable {
    std::map<uintptr_t, std::unique_ptr<Menu>> menus;
    uintptr_t nextHandle = 0x40000;
};

struct ControlsState {
    MenuTable menus;
    // The menu being tracked: one at a time, as on Windows.
    MenuLoop* runningMenu = nullptr;
};

ControlsState& controlsState();

}  // namespace platform
