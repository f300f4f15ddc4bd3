// ATK's key-event listeners. The bridge to AT-SPI adds one, through which a screen reader hears
// every key before the program does and may keep a key for a command of its own.
#pragma once

#include <atk/atk.h>

#include "backend.h"

namespace platform {
namespace a11y {

// Puts the listeners' functions in ATK's utility class. The bridge adds its listener when a
// screen reader starts listening to the application; `listenerAdded` is told then.
void provideKeyListeners(AtkUtilClass* util, void (*listenerAdded)());
// Tells every listener of a key press or release; true when one of them took the key.
bool tellKeyListeners(const Event& event);

}  // namespace a11y
}  // namespace platform
