// The keyboard: the compositor's keymap read with xkbcommon, dead keys through its
// compose tables, key repeat done here, and the keys and characters the core gets from
// X11: Windows virtual keys and Windows-1252 characters.
#include <sys/mman.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <cstdlib>

#include "keys.h"
#include "wayland_display.h"
#include "wayland_keymap.h"

namespace platform {
namespace wayland {

namespace {

WaylandBackend* self(void* data) {
    return static_cast<WaylandBackend*>(data);
}

// The locale whose compose table applies, found the way setlocale(LC_CTYPE, "") would.
const char* composeLocale() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return "C";
}

}  // namespace

const wl_keyboard_listener keyboardListener = {
    [](void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
        self(data)->keymapReceived(format, fd, size);
    },
    [](void* data, wl_keyboard*, uint32_t serial, wl_surface* surface, wl_array*) {
        self(data)->keyboardEntered(serial, surface);
    },
    [](void* data, wl_keyboard*, uint32_t, wl_surface* surface) {
        self(data)->keyboardLeft(surface);
    },
    [](void* data, wl_keyboard*, uint32_t serial, uint32_t, uint32_t key, uint32_t state) {
        self(data)->keyChanged(serial, key, state);
    },
    [](void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked,
       uint32_t group) { self(data)->modifiersChanged(depressed, latched, locked, group); },
    [](void* data, wl_keyboard*, int32_t rate, int32_t delay) {
        self(data)->repeatInfo(rate, delay);
    },
};

void WaylandBackend::keymapReceived(uint32_t format, int fd, uint32_t size) {
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0) {
        close(fd);
        return;
    }
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (text == MAP_FAILED) return;
    xkb_keymap* keymap = xkb_keymap_new_from_buffer(
        xkb_, static_cast<const char*>(text), strnlen(static_cast<const char*>(text), size),
        XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(text, size);
    if (!keymap) return;
    if (keyState_) xkb_state_unref(keyState_);
    if (keymap_) xkb_keymap_unref(keymap_);
    keymap_ = keymap;
    keyState_ = xkb_state_new(keymap_);
    repeatKey_ = 0;
}

void WaylandBackend::keyboardEntered(uint32_t serial, wl_surface* wlSurface) {
    inputSerial_ = serial;
    Surface* surface = findBySurface(wlSurface);
    if (!surface) return;
    keyboardFocus_ = surface->id;
    Event event;
    event.type = Event::Type::FocusIn;
    event.surface = surface->id;
    push(event);
}

void WaylandBackend::keyboardLeft(wl_surface* wlSurface) {
    repeatKey_ = 0;
    Surface* surface = findBySurface(wlSurface);
    if (!surface) return;
    if (keyboardFocus_ == surface->id) keyboardFocus_ = 0;
    Event event;
    event.type = Event::Type::FocusOut;
    event.surface = surface->id;
    push(event);
}

void WaylandBackend::modifiersChanged(uint32_t depressed, uint32_t latched, uint32_t locked,
                                      uint32_t group) {
    if (keyState_) xkb_state_update_mask(keyState_, depressed, latched, locked, 0, 0, group);
}

void WaylandBackend::repeatInfo(int32_t rate, int32_t delay) {
    repeatRate_ = rate;
    repeatDelayMs_ = delay;
}

unsigned WaylandBackend::modifiers() const {
    if (!keyState_) return 0;
    unsigned bits = 0;
    auto active = [&](const char* name) {
        return xkb_state_mod_name_is_active(keyState_, name, XKB_STATE_MODS_EFFECTIVE) > 0;
    };
    if (active(XKB_MOD_NAME_SHIFT)) bits |= ShiftKey;
    if (active(XKB_MOD_NAME_CTRL)) bits |= ControlKey;
    if (active(XKB_MOD_NAME_ALT)) bits |= AltKey;
    return bits;
}

unsigned WaylandBackend::virtualKeyOf(xkb_keycode_t keycode, xkb_keysym_t keysym) const {
    return keys::virtualKeyForKey(CompositorKeyboardMap(keymap_), keycode,
                                  xkb_state_serialize_layout(keyState_, XKB_STATE_LAYOUT_EFFECTIVE),
                                  keysym);
}

// One key press: the characters it types after the compose table had its say, each
// as its own key press, as the X11 backend gives them.
void WaylandBackend::keyPressed(xkb_keycode_t keycode, bool repeated) {
    if (!keyState_) return;
    xkb_keysym_t keysym = xkb_state_key_get_one_sym(keyState_, keycode);
    std::string utf8;
    bool composing = false;
    if (!repeated && !composeLoaded_) {
        // The compose table is big: it is read at the first key, not at start.
        composeLoaded_ = true;
        composeTable_ =
            xkb_compose_table_new_from_locale(xkb_, composeLocale(), XKB_COMPOSE_COMPILE_NO_FLAGS);
        if (!composeTable_)
            composeTable_ =
                xkb_compose_table_new_from_locale(xkb_, "C", XKB_COMPOSE_COMPILE_NO_FLAGS);
        if (composeTable_)
            compose_ = xkb_compose_state_new(composeTable_, XKB_COMPOSE_STATE_NO_FLAGS);
    }
    if (compose_ && !repeated &&
        xkb_compose_state_feed(compose_, keysym) == XKB_COMPOSE_FEED_ACCEPTED) {
        switch (xkb_compose_state_get_status(compose_)) {
            case XKB_COMPOSE_COMPOSING:
                composing = true;
                break;
            case XKB_COMPOSE_COMPOSED: {
                char buffer[64];
                const int length = xkb_compose_state_get_utf8(compose_, buffer, sizeof buffer);
                if (length > 0 && static_cast<size_t>(length) < sizeof buffer)
                    utf8.assign(buffer, static_cast<size_t>(length));
                keysym = xkb_compose_state_get_one_sym(compose_);
                xkb_compose_state_reset(compose_);
                composing = true;  // the characters are the composed ones, already read
                break;
            }
            case XKB_COMPOSE_CANCELLED:
                xkb_compose_state_reset(compose_);
                composing = true;
                break;
            case XKB_COMPOSE_NOTHING:
                break;
        }
    }
    if (!composing) {
        char buffer[64];
        const int length = xkb_state_key_get_utf8(keyState_, keycode, buffer, sizeof buffer);
        if (length > 0 && static_cast<size_t>(length) < sizeof buffer)
            utf8.assign(buffer, static_cast<size_t>(length));
    }

    std::u32string characters;
    if (!utf8.empty() && !text::decodeUtf8(utf8, characters)) characters = U"\uFFFD";
    // Windows types no character for Delete, and a tab for Shift+Tab.
    if (keysym == XKB_KEY_Delete || keysym == XKB_KEY_KP_Delete) characters.clear();
    if (keysym == XKB_KEY_ISO_Left_Tab && characters.empty()) characters = U"\t";

    Event event;
    event.type = Event::Type::KeyDown;
    event.surface = keyboardFocus_;
    event.key = virtualKeyOf(keycode, keysym);
    event.keysym = keysym;
    event.keycode = keycode;
    event.modifiers = modifiers();
    // Ctrl with a letter types its control character in every layout, as on Windows.
    if ((event.modifiers & (ControlKey | AltKey)) == ControlKey &&
        keys::controlCharacterFor(event.key) != 0)
        characters.assign(1, keys::controlCharacterFor(event.key));
    if (characters.empty()) {
        push(event);
        return;
    }
    // Characters that Windows-1252 lacks come as 0, which types nothing.
    for (char32_t c : characters) {
        event.character = text::windows1252FromCodePoint(c);
        push(event);
    }
}

void WaylandBackend::keyChanged(uint32_t serial, uint32_t key, uint32_t state) {
    inputSerial_ = serial;
    if (!keyState_) return;
    // Evdev codes are eight below the keycodes of the XKB keymap.
    const xkb_keycode_t keycode = key + 8;
    if (state == WL_KEYBOARD_KEY_STATE_PRESSED) {
        keyPressed(keycode, false);
        if (repeatRate_ > 0 && xkb_keymap_key_repeats(keymap_, keycode)) {
            repeatKey_ = keycode;
            repeatAt_ = Clock::now() + std::chrono::milliseconds(repeatDelayMs_);
        }
        return;
    }
    if (repeatKey_ == keycode) repeatKey_ = 0;
    Event event;
    event.type = Event::Type::KeyUp;
    event.surface = keyboardFocus_;
    const xkb_keysym_t keysym = xkb_state_key_get_one_sym(keyState_, keycode);
    event.key = virtualKeyOf(keycode, keysym);
    event.keysym = keysym;
    event.keycode = keycode;
    event.modifiers = modifiers();
    push(event);
}

// A held key types again and again, as the X server's autorepeat does: presses without
// releases, as on Windows.
void WaylandBackend::repeatDue() {
    const xkb_keycode_t keycode = repeatKey_;
    const auto interval = std::chrono::milliseconds(1000 / std::max(1, repeatRate_));
    repeatAt_ += interval;
    if (repeatAt_ < Clock::now()) repeatAt_ = Clock::now() + interval;
    keyPressed(keycode, true);
}

}  // namespace wayland
}  // namespace platform
