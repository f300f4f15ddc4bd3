// The X11 backend's input: keys through the input method, buttons, motion and focus.
#include "x11_backend_fixture.h"

namespace x11backendtest {
namespace {

struct KeyCase {
    const char* keys;  // as xdotool names them
    unsigned key;
    // Zero when the press types nothing.
    unsigned char character;
    unsigned modifiers;
};

TEST_F(X11Backend, KeysArriveWithTheirVirtualKeysAndCharacters) {
    const SurfaceId surface = showMain({50, 50, 250, 170});
    focus(windowOf(surface));
    // Ctrl with a letter gives the letter's low five bits: 'C' is 0x43, so 0x03. A modifier
    // pressed alone expects modifiers 0, because its own press does not count itself.
    const KeyCase cases[] = {
        {"a", 'A', 'a', 0},
        {"shift+a", 'A', 'A', platform::ShiftKey},
        {"1", '1', '1', 0},
        {"shift+1", '1', '!', platform::ShiftKey},
        {"ctrl+c", 'C', 0x03, platform::ControlKey},
        {"ctrl+v", 'V', 0x16, platform::ControlKey},
        {"alt+f", 'F', 'f', platform::AltKey},
        {"period", 0xBE, '.', 0},
        {"minus", 0xBD, '-', 0},
        {"BackSpace", 0x08, 0x08, 0},
        {"Delete", 0x2E, 0, 0},
        {"Left", 0x25, 0, 0},
        {"Right", 0x27, 0, 0},
        {"Up", 0x26, 0, 0},
        {"Down", 0x28, 0, 0},
        {"Home", 0x24, 0, 0},
        {"End", 0x23, 0, 0},
        {"Return", 0x0D, '\r', 0},
        {"KP_Enter", 0x0D, '\r', 0},
        {"Escape", 0x1B, 0x1B, 0},
        {"Tab", 0x09, '\t', 0},
        {"shift+Tab", 0x09, '\t', platform::ShiftKey},
        {"space", 0x20, ' ', 0},
        {"F1", 0x70, 0, 0},
        {"F10", 0x79, 0, 0},
        {"F12", 0x7B, 0, 0},
        {"alt+F4", 0x73, 0, platform::AltKey},
        {"Shift_L", 0x10, 0, 0},
        {"Control_L", 0x11, 0, 0},
        {"Alt_L", 0x12, 0, 0},
    };
    for (const KeyCase& c : cases) {
        ASSERT_EQ(run(std::string("xdotool key ") + c.keys), 0);
        // Matching on the key passes over the modifier's own press: "shift+a" first brings a
        // KeyDown with key 0x10, then the one for 'A'.
        const Event down = waitForEvent([&](const Event& e) {
            return e.type == Event::Type::KeyDown && e.surface == surface && e.key == c.key;
        });
        EXPECT_EQ(down.character, c.character) << c.keys;
        EXPECT_EQ(down.modifiers, c.modifiers) << c.keys;
        const Event up = waitForEvent([&](const Event& e) {
            return e.type == Event::Type::KeyUp && e.surface == surface && e.key == c.key;
        });
        EXPECT_EQ(up.key, c.key) << c.keys;
    }
}

TEST_F(X11Backend, TypedTextBecomesWindows1252OrIsRefused) {
    const SurfaceId surface = showMain({50, 50, 250, 170});
    focus(windowOf(surface));
    // The text below holds the capital Zhe, though the small letter's keysym is bound: a key with
    // a single alphabetic keysym gives the capital with Shift. The digit 9 needs no binding here.
    bindKeysyms({XK_eacute, XK_EuroSign, XK_Cyrillic_zhe, XK_onehalf});
    ASSERT_EQ(run("xdotool type '9\xC3\xA9\xE2\x82\xAC\xD0\x96\xC2\xBD'"), 0);
    // One byte for each character typed, in order: nine, e acute, euro sign, Zhe, one half. Zhe
    // has no Windows-1252 byte, so its press must still arrive, but with character 0.
    const unsigned char expected[] = {'9', 0xE9, 0x80, 0, 0xBD};
    for (unsigned char character : expected) {
        // xdotool may hold Shift to reach a key's second level.
        const Event down = waitForEvent([&](const Event& e) {
            return e.type == Event::Type::KeyDown && e.surface == surface && e.key != 0x10;
        });
        EXPECT_EQ(down.character, character);
    }
}

// Dead keys typed into `surface` compose, whichever way the input method was opened.
class X11BackendComposing : public X11Backend {
  protected:
    void expectDeadKeysCompose(SurfaceId surface) {
        bindKeysyms({XK_dead_acute, XK_dead_diaeresis});
        ASSERT_EQ(run("xdotool key dead_acute e dead_diaeresis u"), 0);
        for (unsigned char character : {0xE9, 0xFC}) {
            // Presses without a character are passed over, so a dead key may report its own press.
            // Without composing, the plain e would match here and fail, 0x65 against 0xE9.
            const Event typed = waitForEvent([&](const Event& e) {
                return e.type == Event::Type::KeyDown && e.surface == surface && e.character != 0;
            });
            EXPECT_EQ(typed.character, character);
        }
    }
};

// Before the first frame the focus does not open it: the first key does, before it is read.
TEST_F(X11BackendComposing, WhenTheFirstKeyOpensTheInputMethod) {
    const SurfaceId surface = showMain({50, 50, 250, 170});
    focus(windowOf(surface));
    expectDeadKeysCompose(surface);
}

// After the first frame the focus opens it, and the context it makes has the focus.
TEST_F(X11BackendComposing, WhenTheFocusAfterTheFirstFrameOpensTheInputMethod) {
    const SurfaceId surface = showMain({50, 50, 250, 170});
    waitForType(Event::Type::Exposed, surface);
    // As large as the content area: 250 - 50 by 170 - 50.
    const platform::Pixmap pixels = pattern(200, 120, 0x123456);
    backend_->present(surface, pixels, {pixels.bounds()});
    waitUntil([&] { return backend_->firstFrameShown(); });
    drain(std::chrono::milliseconds(50));
    // Must follow the first frame; focusing earlier would repeat the case of the test above.
    focus(windowOf(surface));
    expectDeadKeysCompose(surface);
}

TEST_F(X11Backend, MouseButtonsAndMotionUseSurfaceCoordinates) {
    const SurfaceId surface = showMain({100, 100, 400, 300});
    const Window window = windowOf(surface);
    // The points are (20, 16), (40, 17) and (60, 18): each differs from the one before, so the
    // pointer really moves and a Motion comes, and x never equals y, so swapped coordinates would
    // show.
    for (int button = 1; button <= 3; ++button) {
        const int x = 20 * button;
        const int y = 15 + button;
        ASSERT_EQ(
            run("xdotool mousemove --sync --window " + windowId(window) + " " + std::to_string(x) +
                " " + std::to_string(y) + " click " + std::to_string(button)),
            0);
        const Event motion = waitForType(Event::Type::Motion, surface);
        EXPECT_EQ(motion.x, x);
        EXPECT_EQ(motion.y, y);
        const Event down = waitForType(Event::Type::ButtonDown, surface);
        EXPECT_EQ(down.button, button);
        EXPECT_EQ(down.x, x);
        EXPECT_EQ(down.y, y);
        const Event up = waitForType(Event::Type::ButtonUp, surface);
        EXPECT_EQ(up.button, button);
    }
    // The wheel is no button the program knows.
    ASSERT_EQ(run("xdotool click 4"), 0);
    // A wheel click reported as a button would come before this one, and the wait below would find
    // it first instead of button 1.
    ASSERT_EQ(run("xdotool click 1"), 0);
    EXPECT_EQ(waitForType(Event::Type::ButtonDown, surface).button, 1);
}

TEST_F(X11Backend, FocusComesAndGoes) {
    const SurfaceId first = showMain({50, 50, 250, 170});
    const SurfaceId second = showMain({300, 50, 500, 170});
    focus(windowOf(first));
    waitForType(Event::Type::FocusIn, first);
    focus(windowOf(second));
    // The waits follow the order in which X sends the two events. Waiting for the second surface's
    // FocusIn first would pass over this FocusOut.
    waitForType(Event::Type::FocusOut, first);
    waitForType(Event::Type::FocusIn, second);
}

}  // namespace
}  // namespace x11backendtest
