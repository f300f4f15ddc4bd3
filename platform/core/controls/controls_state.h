// All that the menus and controls keep between calls, in one place, replaced whole by the
// reset between runs. Only the controls' own files include this.
#pragma once

#include "menus.h"

namespace platform {

class MenuLoop;

struct ControlsState {
    MenuTable menus;
    // The menu being tracked: one at a time, as on Windows.
    MenuLoop* runningMenu = nullptr;
};

ControlsState& controlsState();

}  // namespace platform
