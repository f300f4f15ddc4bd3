// The X11 backend under the keyboard layouts people use: keys pressed by their place on the
// keyboard (XTest, by keycode) after setxkbmap has given the server that layout.
#include "x11_backend_fixture.h"

#include <X11/XKBlib.h>

#include "layout_keys.h"

namespace x11backendtest {
namespace {

constexpr unsigned control = platform::ControlKey;
constexpr unsigned shift = platform::ShiftKey;

struct LayoutKey {
    const char* layout;  // as setxkbmap takes them: "us,ru" gives two
    const char* variant;
    unsigned group;     // the layout in use, of those given
    const char* place;  // the key's name in the map: "AC01" is where US prints A
    unsigned modifiers;
    unsigned key;             // the virtual key the press must carry
    unsigned char character;  // and the character it types
};

// Ctrl with a letter is a shortcut under every layout: on the letter a Latin layout prints on
// the key, else on the US letter of its place. The text typed follows the layout (Cyrillic,
// Greek and Hebrew letters have no Windows-1252 byte and are refused).
const LayoutKey layoutKeys[] = {
    {"ru", "", 0, "AC01", control, 'A', 0x01},
    {"ru", "", 0, "AB03", control, 'C', 0x03},
    {"ru", "", 0, "AB04", control, 'V', 0x16},
    {"ru", "", 0, "AB02", control, 'X', 0x18},
    {"ru", "", 0, "AB01", control, 'Z', 0x1A},
    {"ru", "", 0, "AC01", 0, 'A', 0},
    {"ru", "", 0, "AC01", shift, 'A', 0},
    {"ru", "", 0, "AC10", 0, 0xBA, 0},  // Cyrillic zhe, where US has the semicolon
    {"ru", "", 0, "AE01", 0, '1', '1'},
    // Its period sits where US has the slash, and takes the slash's key there.
    {"ru", "", 0, "AB10", 0, 0xBF, '.'},
    {"ua", "", 0, "AC01", control, 'A', 0x01},
    {"gr", "", 0, "AC01", control, 'A', 0x01},
    {"gr", "", 0, "AB03", control, 'C', 0x03},
    // Greek has a semicolon where US has Q: a Greek key still takes its US place's key.
    {"gr", "", 0, "AD01", control, 'Q', 0x11},
    {"gr", "", 0, "AB04", 0, 'V', 0},
    {"il", "", 0, "AC01", control, 'A', 0x01},
    {"il", "", 0, "AB04", control, 'V', 0x16},
    {"il", "", 0, "AD01", control, 'Q', 0x11},  // a slash where US has Q
    {"il", "", 0, "AC01", 0, 'A', 0},
    {"il", "", 0, "AC01", shift, 'A', 'A'},  // Hebrew's Shift level is Latin
    // A Latin layout beside, in use or not.
    {"us,ru", "", 1, "AC01", control, 'A', 0x01},
    {"us,ru", "", 1, "AB04", control, 'V', 0x16},
    {"us,ru", "", 1, "AC01", 0, 'A', 0},
    {"ru,us", "", 0, "AB03", control, 'C', 0x03},
    {"us,ru", "", 0, "AC01", control, 'A', 0x01},
    // Latin layouts keep their own letters.
    {"fr", "", 0, "AD01", control, 'A', 0x01},
    {"fr", "", 0, "AC01", control, 'Q', 0x11},
    {"fr", "", 0, "AD02", control, 'Z', 0x1A},
    {"fr", "", 0, "AC10", control, 'M', 0x0D},
    {"fr", "", 0, "AB07", 0, 0xBC, ','},
    {"fr", "", 0, "AD01", 0, 'A', 'a'},
    {"de", "", 0, "AD06", control, 'Z', 0x1A},
    {"de", "", 0, "AB01", control, 'Y', 0x19},
    {"de", "", 0, "AD06", 0, 'Z', 'z'},
    {"us", "dvorak", 0, "AD08", control, 'C', 0x03},
    {"us", "dvorak", 0, "AB09", control, 'V', 0x16},
    {"us", "dvorak", 0, "AB10", control, 'Z', 0x1A},
    {"us", "dvorak", 0, "AC01", control, 'A', 0x01},
    {"us", "dvorak", 0, "AD01", 0, 0xDE, '\''},
    {"us", "", 0, "AC01", control, 'A', 0x01},
    {"us", "", 0, "AC01", 0, 'A', 'a'},
};

void PrintTo(const LayoutKey& c, std::ostream* os) {
    *os << c.layout << "(" << c.variant << ") group " << c.group << " " << c.place << " modifiers "
        << c.modifiers;
}

class X11BackendUnderLayouts : public X11Backend {
  protected:
    void TearDown() override {
        // The server outlives the test when the tests run in one process.
        x11test::useLayout(server_->display(), "us", "");
        X11Backend::TearDown();
    }

    void useLayout(const LayoutKey& c) {
        ASSERT_TRUE(x11test::useLayout(server_->display(), c.layout, c.variant));
        XkbLockGroup(observer_, XkbUseCoreKbd, c.group);
        XSync(observer_, False);
    }
};

TEST_F(X11BackendUnderLayouts, LetterKeysCarryLatinVirtualKeysAndTypeTheLayoutsText) {
    const SurfaceId surface = showMain({50, 50, 250, 170});
    focus(windowOf(surface));
    for (const LayoutKey& c : layoutKeys) {
        SCOPED_TRACE(::testing::PrintToString(c));
        ASSERT_NO_FATAL_FAILURE(useLayout(c));
        const KeyCode key = x11test::keycodeAt(observer_, c.place);
        ASSERT_TRUE(x11test::pressKeyAt(observer_, c.place, (c.modifiers & control) != 0,
                                        (c.modifiers & shift) != 0));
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
