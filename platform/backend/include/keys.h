// What the display backends make of keys: Windows virtual-key codes for keysyms (X11 and
// xkbcommon share their values). Their text goes through text_codec.h.
#pragma once

#include "text_codec.h"

namespace platform {
namespace keys {

// The virtual-key code of a keysym, or 0 when the key has none.
unsigned virtualKeyForKeysym(unsigned long keysym);

}  // namespace keys
}  // namespace platform
