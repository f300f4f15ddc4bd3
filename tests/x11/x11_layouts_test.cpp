// The X11 backend under the keyboard layouts people use: keys pressed by their place on the
// keyboard (XTest, by keycode) after setxkbmap has given the server that layout.
#include "x11_backend_fixture.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>

#include <cstring>

namespace x11backendtest {
namespace {

constexpr unsigned control = platform::ControlKey;
constexpr unsigned shift = platform::ShiftKey;

struct LayoutKey {
    const char* layout;   // setxkbmap's arguments
    unsigned group;       // the layout in use, of those given
    const char* place;    // the key's name in the map: "AC01" is where US prints A
    unsigned modifiers;
    unsigned key;              // the virtual key the press must carry
    unsigned char character;   // and the character it types
};

// Why each case is there: Ctrl with a letter is a shortcut under every layout, on the
// letter a Latin layout prints there and else on the US letter of that place, while the
// text typed follows the layout (Cyrillic, Greek and Hebrew letters have no Windows-1252
// byte and are refused).
const LayoutKey layoutKeys[] = {
    {"-layout ru", 0, "AC01", control, 'A', 0x01},
    {"-layout ru", 0, "AB03", control, 'C', 0x03},
    {"-layout ru", 0, "AB04", control, 'V', 0x16},
    {"-layout ru", 0, "AB02", control, 'X', 0x18},
    {"-layout ru", 0, "AB01", control, 'Z', 0x1A},
    {"-layout ru", 0, "AC01", 0, 'A', 0},
    {"-layout ru", 0, "AC01", shift, 'A', 0},
    {"-layout ru", 0, "AC10", 0, 0xBA, 0},  // Cyrillic zhe, where US has the semicolon
    {"-layout ru", 0, "AE01", 0, '1', '1'},
    // Its period sits where US has the slash, and takes the slash's key there.
    {"-layout ru", 0, "AB10", 0, 0xBF, '.'},
    {"-layout ua", 0, "AC01", control, 'A', 0x01},
    {"-layout gr", 0, "AC01", control, 'A', 0x01},
    {"-layout gr", 0, "AB03", control, 'C', 0x03},
    // Greek has a semicolon where US has Q: a Greek key still takes its US place's key.
    {"-layout gr", 0, "AD01", control, 'Q', 0x11},
    {"-layout gr", 0, "AB04", 0, 'V', 0},
    {"-layout il", 0, "AC01", control, 'A', 0x01},
    {"-layout il", 0, "AB04", control, 'V', 0x16},
    {"-layout il", 0, "AD01", control, 'Q', 0x11},  // a slash where US has Q
    {"-layout il", 0, "AC01", 0, 'A', 0},
    {"-layout il", 0, "AC01", shift, 'A', 'A'},     // Hebrew's Shift level is Latin
    // A Latin layout beside, in use or not.
    {"-layout us,ru", 1, "AC01", control, 'A', 0x01},
    {"-layout us,ru", 1, "AB04", control, 'V', 0x16},
    {"-layout us,ru", 1, "AC01", 0, 'A', 0},
    {"-layout ru,us", 0, "AB03", control, 'C', 0x03},
    {"-layout us,ru", 0, "AC01", control, 'A', 0x01},
    // Latin layouts keep their own letters.
    {"-layout fr", 0, "AD01", control, 'A', 0x01},
    {"-layout fr", 0, "AC01", control, 'Q', 0x11},
    {"-layout fr", 0, "AD02", control, 'Z', 0x1A},
    {"-layout fr", 0, "AC10", control, 'M', 0x0D},
    {"-layout fr", 0, "AB07", 0, 0xBC, ','},
    {"-layout fr", 0, "AD01", 0, 'A', 'a'},
    {"-layout de", 0, "AD06", control, 'Z', 0x1A},
    {"-layout de", 0, "AB01", control, 'Y', 0x19},
    {"-layout de", 0, "AD06", 0, 'Z', 'z'},
    {"-layout us -variant dvorak", 0, "AD08", control, 'C', 0x03},
    {"-layout us -variant dvorak", 0, "AB09", control, 'V', 0x16},
    {"-layout us -variant dvorak", 0, "AB10", control, 'Z', 0x1A},
    {"-layout us -variant dvorak", 0, "AC01", control, 'A', 0x01},
    {"-layout us -variant dvorak", 0, "AD01", 0, 0xDE, '\''},
    {"-layout us", 0, "AC01", control, 'A', 0x01},
    {"-layout us", 0, "AC01", 0, 'A', 'a'},
};

void PrintTo(const LayoutKey& c, std::ostream* os) {
    *os << c.layout << " group " << c.group << " " << c.place << " modifiers " << c.modifiers;
}

class X11BackendUnderLayouts : public X11Backend {
  protected:
    void TearDown() override {
        // The server outlives the test when the tests run in one process.
        run("setxkbmap -display " + server_->display() + " -layout us");
        X11Backend::TearDown();
    }

    void useLayout(const LayoutKey& c) {
        ASSERT_EQ(run("setxkbmap -display " + server_->display() + " " + c.layout), 0)
            << c.layout;
        XkbLockGroup(observer_, XkbUseCoreKbd, c.group);
        XSync(observer_, False);
    }

    KeyCode keycodeAt(const char* place) {
        XkbDescPtr map = XkbGetMap(observer_, 0, XkbUseCoreKbd);
        KeyCode found = 0;
        if (map && XkbGetNames(observer_, XkbKeyNamesMask, map) == Success) {
            for (int code = map->min_key_code; code <= map->max_key_code && !found; ++code)
                if (std::strncmp(map->names->keys[code].name, place, XkbKeyNameLength) == 0)
                    found = static_cast<KeyCode>(code);
        }
        if (map) XkbFreeKeyboard(map, 0, True);
        return found;
    }

    void press(KeyCode key, bool down) {
        XTestFakeKeyEvent(observer_, key, down ? True : False, CurrentTime);
        XSync(observer_, False);
    }

    // Presses and releases the key with its modifiers held, as a person does.
    void pressWith(KeyCode key, unsigned modifiers) {
        const KeyCode ctrl = XKeysymToKeycode(observer_, XK_Control_L);
        const KeyCode shiftKey = XKeysymToKeycode(observer_, XK_Shift_L);
        if (modifiers & control) press(ctrl, true);
        if (modifiers & shift) press(shiftKey, true);
        press(key, true);
        press(key, false);
        if (modifiers & shift) press(shiftKey, false);
        if (modifiers & control) press(ctrl, false);
    }
};

TEST_F(X11BackendUnderLayouts, LetterKeysCarryLatinVirtualKeysAndTypeTheLayoutsText) {
    const SurfaceId surface = showMain({50, 50, 250, 170});
    focus(windowOf(surface));
    for (const LayoutKey& c : layoutKeys) {
        SCOPED_TRACE(::testing::PrintToString(c));
        ASSERT_NO_FATAL_FAILURE(useLayout(c));
        const KeyCode key = keycodeAt(c.place);
        ASSERT_NE(key, 0);
        pressWith(key, c.modifiers);
        const Event down = waitForEvent([&](const Event& e) {
            return e.type == Event::Type::KeyDown && e.surface == surface && e.keycode == key;
        });
        EXPECT_EQ(down.key, c.key);
        EXPECT_EQ(down.character, c.character);
        EXPECT_EQ(down.modifiers, c.modifiers);
        const Event up = waitForEvent([&](const Event& e) {
            return e.type == Event::Type::KeyUp && e.surface == surface && e.keycode == key;
        });
        EXPECT_EQ(up.key, c.key);
    }
}

}  // namespace
}  // namespace x11backendtest
