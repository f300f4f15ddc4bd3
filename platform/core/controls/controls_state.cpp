/*
 * Keeps one shared state object, built on first use and reset in place.
 */
#include "controls_state.h"

#include "controls.h"

namespace platform {

ControlsState& controlsState() {
    static ControlsState state;
    return state;
}

void resetControls() {
    controlsState() = ControlsState{};
}

}  // namespace platform
