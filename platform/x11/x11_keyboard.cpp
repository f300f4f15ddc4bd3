// X11 keyboard: key events through the input method (layouts, dead keys, input method
// servers) turned into virtual keys and Windows-1252 characters, and keyboard focus.
#include "x11_display.h"

#include <X11/XKBlib.h>
#include <langinfo.h>

#include <clocale>
#include <cstring>

#include "keys.h"

namespace platform {

namespace {

bool codesetIsUtf8() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// The keysym of a key with its modifiers, without the input method.
KeySym plainKeysym(XKeyEvent& key) {
    KeySym keysym = NoSymbol;
    char ignored[16];
    XLookupString(&key, ignored, sizeof ignored, &keysym, nullptr);
    return keysym;
}

// The server's keyboard map as the shared key rules read it.
class ServerKeyboardMap : public keys::KeyboardMap {
  public:
    explicit ServerKeyboardMap(XkbDescPtr map) : map_(map) {}

    unsigned minKeycode() const override { return map_->min_key_code; }
    unsigned maxKeycode() const override { return map_->max_key_code; }
    unsigned layouts(unsigned keycode) const override {
        return holds(keycode) ? XkbKeyNumGroups(map_, keycode) : 0;
    }
    unsigned long keysym(unsigned keycode, unsigned layout, unsigned level) const override {
        if (layout >= layouts(keycode) ||
            level >= static_cast<unsigned>(XkbKeyGroupWidth(map_, keycode, layout)))
            return NoSymbol;
        return XkbKeySymEntry(map_, keycode, level, layout);
    }
    std::string name(unsigned keycode) const override {
        if (!holds(keycode) || !map_->names || !map_->names->keys) return {};
        const char* name = map_->names->keys[keycode].name;
        return std::string(name, strnlen(name, XkbKeyNameLength));
    }

  private:
    bool holds(unsigned keycode) const {
        return map_->map && keycode >= map_->min_key_code && keycode <= map_->max_key_code;
    }

    XkbDescPtr map_;
};

}  // namespace

void X11Backend::keyboardMapChanged(XMappingEvent& mapping) {
    XRefreshKeyboardMapping(&mapping);
    if (mapping.request == MappingKeyboard) releaseKeyboardMap();
}

void X11Backend::releaseKeyboardMap() {
    if (keyboardMap_) XkbFreeKeyboard(keyboardMap_, XkbAllComponentsMask, True);
    keyboardMap_ = nullptr;
}

unsigned X11Backend::virtualKeyOf(const XKeyEvent& key, KeySym keysym) {
    if (!keyboardMap_) {
        keyboardMap_ = XkbGetMap(display_, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
        if (keyboardMap_) XkbGetNames(display_, XkbKeyNamesMask, keyboardMap_);
    }
    if (!keyboardMap_) {
        // Without XKB: the keysym's key, or for shifted symbols their unshifted level's.
        const unsigned virtualKey = keys::virtualKeyForKeysym(keysym);
        return virtualKey != 0
                   ? virtualKey
                   : keys::virtualKeyForKeysym(XLookupKeysym(const_cast<XKeyEvent*>(&key), 0));
    }
    return keys::virtualKeyForKey(ServerKeyboardMap(keyboardMap_), key.keycode,
                                  XkbGroupForCoreState(key.state), keysym);
}

void X11Backend::initKeyboard() {
    XDisplayKeycodes(display_, &minKeycode_, &maxKeycode_);
    // Key repeat then comes as repeated presses without releases, as on Windows.
    Bool detectable = False;
    XkbSetDetectableAutoRepeat(display_, True, &detectable);

    // Alt is whichever modifier the server's map gives to the Alt keys.
    if (XModifierKeymap* map = XGetModifierMapping(display_)) {
        const KeyCode alt = XKeysymToKeycode(display_, XK_Alt_L);
        for (int modifier = 3; modifier < 8 && alt; ++modifier)
            for (int k = 0; k < map->max_keypermod; ++k)
                if (map->modifiermap[modifier * map->max_keypermod + k] == alt)
                    altMask_ = 1u << modifier;
        XFreeModifiermap(map);
    }
}

// locale must be able to name every character, so a UTF-8 locale is chosen while it
// opens; the program's own locale is put back afterwards.
void X11Backend::openInputMethod() {
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    if (!codesetIsUtf8()) {
        if (!std::setlocale(LC_CTYPE, "") || !codesetIsUtf8()) std::setlocale(LC_CTYPE, "C.UTF-8");
    }
    if (XSupportsLocale()) {
        XSetLocaleModifiers("");
        inputMethod_ = XOpenIM(display_, nullptr, nullptr, nullptr);
        if (!inputMethod_) {
            XSetLocaleModifiers("@im=none");
            inputMethod_ = XOpenIM(display_, nullptr, nullptr, nullptr);
        }
    }
    std::setlocale(LC_CTYPE, saved.c_str());
    if (!inputMethod_) return;

    XIMStyles* styles = nullptr;
    if (XGetIMValues(inputMethod_, XNQueryInputStyle, &styles, nullptr) == nullptr && styles) {
        for (int i = 0; i < styles->count_styles; ++i) {
            const XIMStyle style = styles->supported_styles[i];
            if (style == (XIMPreeditNothing | XIMStatusNothing))
                inputStyle_ = style;
            else if (style == (XIMPreeditNone | XIMStatusNone) && inputStyle_ == 0)
                inputStyle_ = style;
        }
        XFree(styles);
    }
    if (inputStyle_ == 0) {
        XCloseIM(inputMethod_);
        inputMethod_ = nullptr;
        return;
    }
    XIMCallback destroyed{reinterpret_cast<XPointer>(this), inputMethodDestroyed};
    XSetIMValues(inputMethod_, XNDestroyCallback, &destroyed, nullptr);
}

// Opening the input method reads the locale's whole Compose table, which costs more than
// the rest of the start-up and holds about 0.7 MiB: it waits until one of the program's
// windows has the keyboard focus and the first frame is on the screen, or for the first
// key if one comes sooner (before that key is filtered). A window manager's focus comes
// before the first frame and opens it just after; without a manager nothing is opened
// until the user types. The keyboard's own set-up, three round trips to the server, waits
// with it. Keys are read in order either way: those handled before it opened went through
// plain XLookupString.
void X11Backend::openInputMethodNow() {
    if (inputMethodOpened_) return;
    inputMethodOpened_ = true;
    initKeyboard();
    openInputMethod();
    for (auto& entry : surfaces_)
        if (entry.second.kind != SurfaceKind::Popup) createInputContext(entry.second);
    // The context did not see the focus come.
    Surface* focused = findByWindow(focusWindow_);
    if (focused && focused->inputContext) XSetICFocus(focused->inputContext);
}

void X11Backend::openInputMethodOnFirstKey(XEvent& event) {
    if (inputMethodOpened_ || (event.type != KeyPress && event.type != KeyRelease)) return;
    // A key arrives only where the keyboard focus is.
    focusWindow_ = event.xany.window;
    openInputMethodNow();
}

// An input method server that quits takes its contexts with it; keys then go
// through plain XLookupString.
void X11Backend::inputMethodDestroyed(XIM, XPointer client, XPointer) {
    auto* self = reinterpret_cast<X11Backend*>(client);
    self->inputMethod_ = nullptr;
    for (auto& entry : self->surfaces_) entry.second.inputContext = nullptr;
}

void X11Backend::createInputContext(Surface& surface) {
    if (!inputMethod_) return;
    surface.inputContext = XCreateIC(inputMethod_, XNInputStyle, inputStyle_, XNClientWindow,
                                     surface.window, XNFocusWindow, surface.window, nullptr);
    if (!surface.inputContext) return;
    long filterMask = 0;
    XGetICValues(surface.inputContext, XNFilterEvents, &filterMask, nullptr);
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, surface.window, &attributes);
    XSelectInput(display_, surface.window, attributes.your_event_mask | filterMask);
}

unsigned X11Backend::modifiersOf(unsigned state) const {
    unsigned modifiers = 0;
    if (state & ShiftMask) modifiers |= ShiftKey;
    if (state & ControlMask) modifiers |= ControlKey;
    if (state & altMask_) modifiers |= AltKey;
    return modifiers;
}

void X11Backend::handleKeyPress(Surface& surface, XKeyEvent& key) {
    lastTime_ = key.time;
    KeySym keysym = NoSymbol;
    std::u32string characters;
    if (surface.inputContext) {
        std::vector<char> buffer(64);
        Status status = XLookupNone;
        int length = Xutf8LookupString(surface.inputContext, &key, buffer.data(),
                                       static_cast<int>(buffer.size()), &keysym, &status);
        if (status == XBufferOverflow) {
            buffer.resize(static_cast<size_t>(length));
            length = Xutf8LookupString(surface.inputContext, &key, buffer.data(), length, &keysym,
                                       &status);
        }
        if (status == XLookupNone || status == XLookupChars) keysym = NoSymbol;
        if ((status == XLookupChars || status == XLookupBoth) && length > 0 &&
            !text::decodeUtf8(std::string(buffer.data(), static_cast<size_t>(length)), characters))
            characters.assign(1, U'\uFFFD');
    } else {
        char buffer[64];
        const int length = XLookupString(&key, buffer, sizeof buffer, &keysym, nullptr);
        for (int i = 0; i < length; ++i)
            characters += static_cast<char32_t>(static_cast<unsigned char>(buffer[i]));
        // XLookupString speaks Latin-1 only; Unicode keysyms name their character.
        if (length == 0 && (keysym & 0xFF000000) == 0x01000000)
            characters += static_cast<char32_t>(keysym & 0x00FFFFFF);
        else if (length == 0 && keysym == XK_EuroSign)
            characters += U'\u20AC';
    }

    const unsigned virtualKey = virtualKeyOf(key, keysym != NoSymbol ? keysym : plainKeysym(key));
    // Windows types no character for Delete, and a tab for Shift+Tab.
    if (keysym == XK_Delete || keysym == XK_KP_Delete) characters.clear();
    if (keysym == XK_ISO_Left_Tab && characters.empty()) characters.assign(1, U'\t');
    // Ctrl with a letter types its control character in every layout, as on Windows.
    if ((key.state & ControlMask) && !(key.state & altMask_) &&
        keys::controlCharacterFor(virtualKey) != 0)
        characters.assign(1, keys::controlCharacterFor(virtualKey));

    Event event;
    event.type = Event::Type::KeyDown;
    event.surface = surface.id;
    event.key = virtualKey;
    event.keysym = static_cast<unsigned>(keysym != NoSymbol ? keysym : plainKeysym(key));
    event.keycode = key.keycode;
    event.modifiers = modifiersOf(key.state);
    if (characters.empty()) {
        push(event);
        return;
    }
    // A composed sequence can give several characters: one key press for each.
    for (char32_t c : characters) {
        event.character = text::windows1252FromCodePoint(c);
        push(event);
    }
}

void X11Backend::handleKeyRelease(Surface& surface, XKeyEvent& key) {
    lastTime_ = key.time;
    const KeySym keysym = plainKeysym(key);
    Event event;
    event.type = Event::Type::KeyUp;
    event.surface = surface.id;
    event.key = virtualKeyOf(key, keysym);
    event.keysym = static_cast<unsigned>(keysym);
    event.keycode = key.keycode;
    event.modifiers = modifiersOf(key.state);
    push(event);
}

void X11Backend::handleFocus(Surface& surface, const XFocusChangeEvent& focus) {
    // Focus moving into or out of the pointer's window is not keyboard focus.
    if (focus.detail == NotifyPointer || focus.detail == NotifyInferior) return;
    focusWindow_ = focus.type == xFocusIn ? surface.window : 0;
    if (focus.type == xFocusIn && startUpFinished_ && !inputMethodOpened_) {
        openInputMethodNow();
    } else if (surface.inputContext) {
        if (focus.type == xFocusIn)
            XSetICFocus(surface.inputContext);
        else
            XUnsetICFocus(surface.inputContext);
    }
    Event event;
    event.type = focus.type == xFocusIn ? Event::Type::FocusIn : Event::Type::FocusOut;
    event.surface = surface.id;
    push(event);
}

}  // namespace platform
