// What the display backends make of keys: Windows virtual-key codes for keysyms (X11 and
// xkbcommon share their values) and for the keys of a keyboard map. Their text goes
// through text_codec.h.
#pragma once

#include <string>

#include "text_codec.h"

namespace platform {
namespace keys {

// The virtual-key code of a keysym, or 0 when the key has none.
unsigned virtualKeyForKeysym(unsigned long keysym);

// A keyboard map as a display gives it: what each key gives in each of its layouts (XKB
// groups) by shift level, and the key's name in the map, which says where it sits on the
// keyboard whatever the layout ("AC01" is where the US layout has A).
class KeyboardMap {
  public:
    virtual unsigned minKeycode() const = 0;
    virtual unsigned maxKeycode() const = 0;
    // How many layouts the key has: 0 for a keycode without a key.
    virtual unsigned layouts(unsigned keycode) const = 0;
    // 0 where the key gives nothing at that layout and level.
    virtual unsigned long keysym(unsigned keycode, unsigned layout, unsigned level) const = 0;
    // Empty when the map names no key there.
    virtual std::string name(unsigned keycode) const = 0;

  protected:
    ~KeyboardMap() = default;
};

// The virtual key of a key pressed while `layout` is the keyboard's layout, `keysym` being
// what it gave with the modifiers held (0 when nothing). A layout with Latin letters gives
// its keys the virtual keys of their keysyms (AZERTY's A is VK_A where AZERTY prints it); in
// a layout of another script a key takes the Latin letter it has in that layout or another,
// else the US layout's key at its place, so that Ctrl shortcuts work in every layout as on
// Windows.
unsigned virtualKeyForKey(const KeyboardMap& map, unsigned keycode, unsigned layout,
                          unsigned long keysym);

// What Ctrl with the key of `virtualKey` types on Windows in every layout: the control
// character of a letter (0x01 for A), else 0.
unsigned char controlCharacterFor(unsigned virtualKey);

}  // namespace keys
}  // namespace platform
