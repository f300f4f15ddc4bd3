// Floods the seat's client under the pointer with input, as a frantic user or a broken
// device would: MOTIONS pointer moves over the layout rectangle X Y WIDTH HEIGHT (of an
// output of 1280 x 800), then KEYBOARDS keyboards that come, press Shift and go, each
// bringing its keymap. Each step is sent on its own, so that the compositor sends the
// events to the client one at a time, at the pace of real devices: a pointer reports about
// a thousand times a second, and a keyboard comes every 5 ms. A client that reads its
// events all along keeps up with that even on a busy machine; one that stops reading is
// dropped within the first second. Ends once the compositor has had them all.
//
//   input-flood MOTIONS KEYBOARDS X Y WIDTH HEIGHT
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

wl_seat* seat = nullptr;
zwlr_virtual_pointer_manager_v1* pointers = nullptr;
zwp_virtual_keyboard_manager_v1* keyboards = nullptr;

void globalAdded(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat)
        seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
}

void globalRemoved(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener = {globalAdded, globalRemoved};

// The default keymap as text in a file, which is how a keyboard hands it over.
int keymapFile(size_t& size) {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) return -1;
    char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    size = std::strlen(text) + 1;
    const int fd = memfd_create("keymap", MFD_CLOEXEC);
    const bool written = fd >= 0 && write(fd, text, size) == static_cast<ssize_t>(size);
    std::free(text);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return written ? fd : -1;
}

void rest(long milliseconds) {
    const timespec interval{0, milliseconds * 1000000L};
    nanosleep(&interval, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: input-flood MOTIONS KEYBOARDS X Y WIDTH HEIGHT\n");
        return 2;
    }
    const int motions = std::atoi(argv[1]);
    const int keyboardCount = std::atoi(argv[2]);
    const int x = std::atoi(argv[3]);
    const int y = std::atoi(argv[4]);
    const int width = std::max(1, std::atoi(argv[5]));
    const int height = std::max(1, std::atoi(argv[6]));
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "input-flood: no compositor\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, nullptr);
    wl_display_roundtrip(display);
    if (!seat || !pointers || !keyboards) {
        std::fprintf(stderr, "input-flood: the compositor lacks virtual input devices\n");
        return 1;
    }

    zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(pointers, seat);
    for (int i = 0; i < motions; ++i) {
        const uint32_t px = static_cast<uint32_t>(x + (i * 7) % width);
        const uint32_t py = static_cast<uint32_t>(y + (i * 3) % height);
        zwlr_virtual_pointer_v1_motion_absolute(pointer, static_cast<uint32_t>(i), px, py, 1280,
                                                800);
        zwlr_virtual_pointer_v1_frame(pointer);
        wl_display_roundtrip(display);
        rest(1);
    }

    size_t size = 0;
    const int keymap = keymapFile(size);
    if (keymap < 0) {
        std::fprintf(stderr, "input-flood: no keymap\n");
        return 1;
    }
    // Left Shift, as the kernel numbers it.
    const uint32_t shift = 42;
    for (int i = 0; i < keyboardCount; ++i) {
        zwp_virtual_keyboard_v1* keyboard =
            zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboards, seat);
        zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, keymap,
                                       static_cast<uint32_t>(size));
        zwp_virtual_keyboard_v1_key(keyboard, static_cast<uint32_t>(i), shift,
                                    WL_KEYBOARD_KEY_STATE_PRESSED);
        zwp_virtual_keyboard_v1_key(keyboard, static_cast<uint32_t>(i), shift,
                                    WL_KEYBOARD_KEY_STATE_RELEASED);
        zwp_virtual_keyboard_v1_destroy(keyboard);
        wl_display_roundtrip(display);
        rest(5);
    }
    close(keymap);
    // The compositor drops its side with the connection; these free ours.
    wl_proxy_destroy(reinterpret_cast<wl_proxy*>(pointer));
    zwlr_virtual_pointer_manager_v1_destroy(pointers);
    wl_proxy_destroy(reinterpret_cast<wl_proxy*>(keyboards));
    wl_seat_destroy(seat);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
}
