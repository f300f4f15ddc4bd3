// A keyboard of one layout on the seat, as a person's keyboard set to that layout: it hands
// the compositor the layout's keymap, then presses the keys it is given by their place on
// the keyboard, each with its modifiers held, and ends once the compositor has had them.
//
//   layout-keyboard LAYOUT VARIANT [ctrl+|shift+]KEYNAME...
//
// KEYNAME is the key's name in the keymap: AC01 is where the US layout has A, RGHT the
// Right arrow. VARIANT may be "" for the layout's own.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace {

wl_seat* seat = nullptr;
zwp_virtual_keyboard_manager_v1* keyboards = nullptr;

void globalAdded(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat)
        seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
}

void globalRemoved(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener = {globalAdded, globalRemoved};

// The keymap as text in a file, which is how a keyboard hands it over.
int keymapFile(xkb_keymap* keymap, size_t& size) {
    char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    if (!text) return -1;
    size = std::strlen(text) + 1;
    const int fd = memfd_create("keymap", MFD_CLOEXEC);
    const bool written = fd >= 0 && write(fd, text, size) == static_cast<ssize_t>(size);
    std::free(text);
    return written ? fd : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: layout-keyboard LAYOUT VARIANT [ctrl+|shift+]KEYNAME...\n");
        return 2;
    }
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names{"evdev", "pc105", argv[1], argv[2], ""};
    xkb_keymap* keymap =
        context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    if (!keymap) {
        std::fprintf(stderr, "layout-keyboard: no keymap for layout \"%s\" variant \"%s\"\n",
                     argv[1], argv[2]);
        return 1;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "layout-keyboard: no compositor\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, nullptr);
    wl_display_roundtrip(display);
    if (!seat || !keyboards) {
        std::fprintf(stderr, "layout-keyboard: the compositor lacks virtual keyboards\n");
        return 1;
    }
    size_t size = 0;
    const int keymapFd = keymapFile(keymap, size);
    if (keymapFd < 0) {
        std::fprintf(stderr, "layout-keyboard: cannot hand over the keymap\n");
        return 1;
    }
    zwp_virtual_keyboard_v1* keyboard =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboards, seat);
    zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, keymapFd,
                                   static_cast<uint32_t>(size));
    close(keymapFd);
    wl_display_roundtrip(display);

    const uint32_t ctrl = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_CTRL);
    const uint32_t shift = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT);
    uint32_t time = 0;
    int status = 0;
    for (int i = 3; i < argc; ++i) {
        std::string key = argv[i];
        uint32_t held = 0;
        for (const auto& modifier :
             {std::make_pair("ctrl+", ctrl), std::make_pair("shift+", shift)})
            if (key.compare(0, std::strlen(modifier.first), modifier.first) == 0) {
                held |= modifier.second;
                key.erase(0, std::strlen(modifier.first));
            }
        const xkb_keycode_t code = xkb_keymap_key_by_name(keymap, key.c_str());
        if (code == XKB_KEYCODE_INVALID || code < 8) {
            std::fprintf(stderr, "layout-keyboard: no key named %s\n", key.c_str());
            status = 1;
            break;
        }
        // Evdev codes are eight below the keymap's keycodes.
        zwp_virtual_keyboard_v1_modifiers(keyboard, held, 0, 0, 0);
        zwp_virtual_keyboard_v1_key(keyboard, ++time, code - 8, WL_KEYBOARD_KEY_STATE_PRESSED);
        zwp_virtual_keyboard_v1_key(keyboard, ++time, code - 8, WL_KEYBOARD_KEY_STATE_RELEASED);
        zwp_virtual_keyboard_v1_modifiers(keyboard, 0, 0, 0, 0);
        wl_display_roundtrip(display);
    }
    zwp_virtual_keyboard_v1_destroy(keyboard);
    wl_display_roundtrip(display);
    wl_proxy_destroy(reinterpret_cast<wl_proxy*>(keyboards));
    wl_seat_destroy(seat);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return status;
}
