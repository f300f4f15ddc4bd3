// ATK's key-event listeners, and a key described as GTK describes it to them: the keysym, the
// X keycode, the modifier mask of X, and as its string the character it types or else the
// keysym's name ("Insert", "Return"), which is what a screen reader matches its commands on.
#include "key_events.h"

#include <xkbcommon/xkbcommon.h>

#include <map>
#include <string>
#include <utility>

namespace platform {
namespace a11y {

namespace {

void (*onListenerAdded)() = nullptr;

std::map<guint, std::pair<AtkKeySnoopFunc, gpointer>>& listeners() {
    static std::map<guint, std::pair<AtkKeySnoopFunc, gpointer>> table;
    return table;
}

guint addListener(AtkKeySnoopFunc listener, gpointer data) {
    static guint lastId = 0;
    if (listener == nullptr) return 0;
    listeners()[++lastId] = {listener, data};
    if (onListenerAdded != nullptr) onListenerAdded();
    return lastId;
}

void removeListener(guint id) {
    listeners().erase(id);
}

// X's modifier masks, as GDK and AT-SPI give them.
guint modifierMask(unsigned modifiers) {
    guint mask = 0;
    if (modifiers & ShiftKey) mask |= 1u << 0;
    if (modifiers & ControlKey) mask |= 1u << 2;
    if (modifiers & AltKey) mask |= 1u << 3;
    return mask;
}

std::string keyString(unsigned keysym) {
    char buffer[64] = "";
    if (xkb_keysym_to_utf8(keysym, buffer, sizeof buffer) > 0 &&
        g_unichar_isgraph(g_utf8_get_char_validated(buffer, -1)))
        return buffer;
    if (xkb_keysym_get_name(keysym, buffer, sizeof buffer) > 0) return buffer;
    return std::string();
}

}  // namespace

void provideKeyListeners(AtkUtilClass* util, void (*listenerAdded)()) {
    onListenerAdded = listenerAdded;
    util->add_key_event_listener = addListener;
    util->remove_key_event_listener = removeListener;
}

bool tellKeyListeners(const Event& event) {
    if (listeners().empty() || event.keysym == 0) return false;
    std::string text = keyString(event.keysym);
    AtkKeyEventStruct key{};
    key.type = event.type == Event::Type::KeyDown ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
    key.state = modifierMask(event.modifiers);
    key.keyval = event.keysym;
    key.length = static_cast<gint>(text.size());
    key.string = const_cast<gchar*>(text.c_str());
    key.keycode = static_cast<guint16>(event.keycode);
    key.timestamp = static_cast<guint32>(g_get_monotonic_time() / 1000);
    bool taken = false;
    // A listener may add or remove listeners while it runs: go through a copy.
    auto current = listeners();
    for (const auto& entry : current)
        if (entry.second.first(&key, entry.second.second)) taken = true;
    return taken;
}

}  // namespace a11y
}  // namespace platform
