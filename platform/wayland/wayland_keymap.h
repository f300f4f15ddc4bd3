// The compositor's keymap as the key rules the display backends share read it.
#pragma once

#include <xkbcommon/xkbcommon.h>

#include <string>

#include "keys.h"

namespace platform {
namespace wayland {

// Answers the shared rules' lookups straight from an xkb_keymap and caches nothing. virtualKeyOf
// builds one for each lookup, so a replaced keymap counts from the next key on.
class CompositorKeyboardMap : public keys::KeyboardMap {
  public:
    explicit CompositorKeyboardMap(xkb_keymap* keymap) : keymap_(keymap) {}

    unsigned minKeycode() const override { return xkb_keymap_min_keycode(keymap_); }
    unsigned maxKeycode() const override { return xkb_keymap_max_keycode(keymap_); }
    unsigned layouts(unsigned keycode) const override {
        return xkb_keymap_num_layouts_for_key(keymap_, keycode);
    }
    unsigned long keysym(unsigned keycode, unsigned layout, unsigned level) const override {
        const xkb_keysym_t* syms = nullptr;
        // A level can hold several keysyms: the first stands for them, and an empty level gives
        // XKB_KEY_NoSymbol.
        return xkb_keymap_key_get_syms_by_level(keymap_, keycode, layout, level, &syms) > 0
                   ? syms[0]
                   : XKB_KEY_NoSymbol;
    }
    std::string name(unsigned keycode) const override {
        const char* name = xkb_keymap_key_get_name(keymap_, keycode);
        return name ? name : "";
    }

  private:
    // Borrowed, with no reference taken: it must not outlive the backend's own reference.
    xkb_keymap* keymap_;
};

}  // namespace wayland
}  // namespace platform
