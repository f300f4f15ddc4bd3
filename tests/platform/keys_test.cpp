// Keysyms and keys to virtual keys and the text conversions, without a display.
#include "keys.h"

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "wayland_keymap.h"

namespace {

using namespace platform::keys;
using namespace platform::text;

// One row of the table: a keysym and the virtual key it must give. A key of 0 means the keysym has
// no virtual key.
struct KeyCase {
    unsigned long keysym;
    unsigned key;
};

// Several keysyms may share one key: both Shifts give 0x10, and Tab and ISO_Left_Tab both give
// 0x09. The keypad splits by keysym, so KP_0 gives 0x60 while KP_Home gives 0x24, the same as
// Home. Letters give their capital whatever the case of the keysym: XKB_KEY_a and 'A' are one key.
TEST(VirtualKeyForKeysym, MapsTheKeysAPersonUses) {
    const KeyCase cases[] = {
        {XKB_KEY_a, 'A'},
        {XKB_KEY_z, 'Z'},
        {XKB_KEY_Q, 'Q'},
        {XKB_KEY_0, '0'},
        {XKB_KEY_9, '9'},
        {XKB_KEY_BackSpace, 0x08},
        {XKB_KEY_Delete, 0x2E},
        {XKB_KEY_KP_Delete, 0x2E},
        {XKB_KEY_Left, 0x25},
        {XKB_KEY_Up, 0x26},
        {XKB_KEY_Right, 0x27},
        {XKB_KEY_Down, 0x28},
        {XKB_KEY_Home, 0x24},
        {XKB_KEY_End, 0x23},
        {XKB_KEY_Return, 0x0D},
        {XKB_KEY_KP_Enter, 0x0D},
        {XKB_KEY_Escape, 0x1B},
        {XKB_KEY_Tab, 0x09},
        {XKB_KEY_ISO_Left_Tab, 0x09},
        {XKB_KEY_space, 0x20},
        {XKB_KEY_F1, 0x70},
        {XKB_KEY_F4, 0x73},
        {XKB_KEY_F10, 0x79},
        {XKB_KEY_F12, 0x7B},
        {XKB_KEY_Shift_L, 0x10},
        {XKB_KEY_Shift_R, 0x10},
        {XKB_KEY_Control_L, 0x11},
        {XKB_KEY_Control_R, 0x11},
        {XKB_KEY_Alt_L, 0x12},
        {XKB_KEY_Alt_R, 0x12},
        {XKB_KEY_Meta_L, 0x12},
        {XKB_KEY_KP_0, 0x60},
        {XKB_KEY_KP_9, 0x69},
        {XKB_KEY_KP_Decimal, 0x6E},
        {XKB_KEY_KP_Home, 0x24},
        {XKB_KEY_KP_Left, 0x25},
        {XKB_KEY_Insert, 0x2D},
        {XKB_KEY_Prior, 0x21},
        {XKB_KEY_Next, 0x22},
        {XKB_KEY_period, 0xBE},
        {XKB_KEY_minus, 0xBD},
        // Keys that have no virtual key of their own.
        {XKB_KEY_exclam, 0},
        {XKB_KEY_dead_acute, 0},
        {XKB_KEY_eacute, 0},
        {XKB_KEY_ISO_Level3_Shift, 0},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(virtualKeyForKeysym(c.keysym), c.key) << std::hex << c.keysym;
}

// Layouts' keymaps as a compositor hands them over, compiled by xkbcommon from the system's
// layouts, one for each layout and variant.
class Keymaps {
  public:
    // The context may come back null. It is not checked here: of() then compiles nothing and
    // returns null, which stops the test at its assertion.
    Keymaps() : context_(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {}
    // The destructor releases every keymap held here, so a copy would release the same references
    // a second time.
    Keymaps(const Keymaps&) = delete;
    Keymaps& operator=(const Keymaps&) = delete;
    // The map holds one reference for each compiled keymap. An entry whose compilation failed is
    // null, which xkb_keymap_unref accepts.
    ~Keymaps() {
        for (auto& entry : keymaps_) xkb_keymap_unref(entry.second);
        xkb_context_unref(context_);
    }

    // Compiles a keymap on first request and keeps it under a name such as "us(dvorak)". The
    // caller borrows the pointer and must not unref it; it lasts as long as this object.
    xkb_keymap* of(const std::string& layout, const std::string& variant) {
        // Indexing adds a null entry for a new name, and the reference lets the assignment below
        // fill that entry in place. A failed compilation leaves it null, so the next request tries
        // again.
        xkb_keymap*& keymap = keymaps_[layout + "(" + variant + ")"];
        if (!keymap && context_) {
            const xkb_rule_names names{"evdev", "pc105", layout.c_str(), variant.c_str(), ""};
            keymap = xkb_keymap_new_from_names(context_, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        }
        return keymap;
    }

  private:
    xkb_context* context_;
    std::map<std::string, xkb_keymap*> keymaps_;
};

// One key press: which layouts are loaded, which is in use, which key is struck with or without
// Shift, and the virtual key expected of it.
struct PlaceCase {
    const char* layout;  // "us,ru" gives two
    const char* variant;
    unsigned group;     // the layout in use
    const char* place;  // the key's name in the keymap: "AC01" is where US has A
    bool shifted;
    unsigned key;
};

// Each row looks its key up by place, lets xkbcommon say which keysym it gives in that group and
// shift state, and hands both to virtualKeyForKey. For "ru" AB03 with Shift the keysym is a
// capital Cyrillic letter, which is no Latin key, so the answer must come from the place: 'C', as
// on a US keyboard.
TEST(VirtualKeyForKey, LatinLayoutsKeepTheirLettersAndOtherScriptsTakeTheUsPlaces) {
    const PlaceCase cases[] = {
        {"ru", "", 0, "AC01", false, 'A'},
        {"ru", "", 0, "AB03", true, 'C'},
        {"ru", "", 0, "AD12", false, 0xDD},  // Cyrillic hard sign, where US has ]
        {"ru", "", 0, "TLDE", false, 0xC0},
        {"ru", "", 0, "AE03", true, '3'},
        {"ua", "", 0, "AB04", false, 'V'},
        {"gr", "", 0, "AD01", false, 'Q'},  // a semicolon where US has Q
        {"gr", "", 0, "AC10", false, 0xBA},
        {"il", "", 0, "AD02", false, 'W'},  // an apostrophe where US has W
        {"il", "", 0, "AC01", true, 'A'},
        // Keys outside the letters keep their own keys in every layout.
        {"ru", "", 0, "RTRN", false, 0x0D},
        {"ru", "", 0, "SPCE", false, 0x20},
        {"ru", "", 0, "LEFT", false, 0x25},
        {"gr", "", 0, "FK04", false, 0x73},
        {"il", "", 0, "BKSP", false, 0x08},
        // A key of one layout only, under the second layout of two.
        {"us,ru", "", 1, "FK10", false, 0x79},
        {"us,ru", "", 1, "LCTL", false, 0x11},
        // Another script's layout takes a Latin letter from a layout beside it.
        {"us,ru", "", 1, "AC01", false, 'A'},
        {"ru,us", "", 0, "AB01", false, 'Z'},
        {"ru,fr", "", 0, "AD01", false, 'A'},
        {"us,ru", "", 0, "AC01", false, 'A'},
        // Latin layouts: letters where they print them, symbols of their own.
        {"fr", "", 0, "AD01", false, 'A'},
        {"fr", "", 0, "AC01", true, 'Q'},
        {"fr", "", 0, "AC10", false, 'M'},
        {"fr", "", 0, "AB07", false, 0xBC},
        {"fr", "", 0, "AE01", true, '1'},
        {"de", "", 0, "AD06", false, 'Z'},
        {"de", "", 0, "AB01", false, 'Y'},
        {"us", "dvorak", 0, "AD08", false, 'C'},
        {"us", "dvorak", 0, "AB09", false, 'V'},
        {"us", "dvorak", 0, "AD01", false, 0xDE},
        {"us", "dvorak", 0, "AC10", false, 'S'},
        {"fr,ru", "", 1, "AD01", false, 'A'},
    };
    // Shared by all rows, so that the many "ru" rows compile their keymap once.
    Keymaps keymaps;
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + "(" + c.variant + ") group " +
                     std::to_string(c.group) + " " + c.place + (c.shifted ? " shifted" : ""));
        xkb_keymap* keymap = keymaps.of(c.layout, c.variant);
        ASSERT_NE(keymap, nullptr);
        // Place names are turned into keycodes through the row's own keymap, since keycodes belong
        // to the keymap and not to the table.
        const xkb_keycode_t keycode = xkb_keymap_key_by_name(keymap, c.place);
        ASSERT_NE(keycode, XKB_KEYCODE_INVALID);
        // A new state for each row, so that no Shift or group carries over from the row before.
        // The deleter releases it at the end of the iteration.
        std::unique_ptr<xkb_state, void (*)(xkb_state*)> state(xkb_state_new(keymap),
                                                               xkb_state_unref);
        // The index of Shift is a bit position in the modifier mask: index 0 gives the mask 1.
        const xkb_mod_mask_t shift = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT);
        // Shift goes in as a held modifier and the group as the locked layout, the last argument,
        // which is how a switched layout is reported. The latched and other locked parts stay 0.
        xkb_state_update_mask(state.get(), c.shifted ? shift : 0, 0, 0, 0, 0, c.group);
        // xkbcommon brings a group the key lacks back into the key's range, so F10 under group 1
        // of "us,ru" still gives its keysym. virtualKeyForKey gets the group as it stands, 1, and
        // has to cope with a key that has fewer layouts.
        const xkb_keysym_t keysym = xkb_state_key_get_one_sym(state.get(), keycode);
        EXPECT_EQ(virtualKeyForKey(platform::wayland::CompositorKeyboardMap(keymap), keycode,
                                   c.group, keysym),
                  c.key);
    }
}

// A map that names no keys still gives the keys of their keysyms.
class UnnamedKeys : public KeyboardMap {
  public:
    // The map has two keys, 8 and 9, and both bounds are inclusive.
    unsigned minKeycode() const override { return 8; }
    unsigned maxKeycode() const override { return 9; }
    unsigned layouts(unsigned) const override { return 1; }
    // Key 8 has a Cyrillic letter in both cases; any other keycode has Return at level 0 and
    // nothing above it. The layout argument is ignored, as there is only one.
    unsigned long keysym(unsigned keycode, unsigned, unsigned level) const override {
        if (keycode == 8) return level == 0 ? XKB_KEY_Cyrillic_ef : XKB_KEY_Cyrillic_EF;
        return level == 0 ? XKB_KEY_Return : 0;
    }
    std::string name(unsigned) const override { return ""; }
};

// The letter on key 8 sits where US has A, but without a name that place is unknown, so the answer
// is 0 and not 'A'. Return needs no place: its keysym alone gives 0x0D.
TEST(VirtualKeyForKey, KeysOfAMapWithoutNamesKeepTheirKeysyms) {
    const UnnamedKeys map;
    EXPECT_EQ(virtualKeyForKey(map, 8, 0, XKB_KEY_Cyrillic_ef), 0u);
    EXPECT_EQ(virtualKeyForKey(map, 9, 0, XKB_KEY_Return), 0x0Du);
}

// A letter's control character is its code less 0x40: 'V' is 0x56 and gives 0x16. Everything else
// gives 0, even key 0x0D, whose own number is a control character.
TEST(ControlCharacterFor, LettersHaveTheirControlCharacters) {
    const std::pair<unsigned, unsigned char> cases[] = {
        {'A', 0x01}, {'C', 0x03}, {'V', 0x16}, {'Z', 0x1A}, {'1', 0}, {0xBA, 0}, {0x0D, 0}, {0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(controlCharacterFor(c.first), c.second) << c.first;
}

// A code point and its byte in Windows-1252, where 0 means that it has none.
struct CharacterCase {
    char32_t codePoint;
    unsigned char character;
};

TEST(Windows1252, TakesItsCharactersAndRefusesTheRest) {
    const CharacterCase cases[] = {
        {U'a', 'a'},
        {U'\r', '\r'},
        {0x03, 0x03},
        {0xE9, 0xE9},
        {0xA0, 0xA0},
        {0xFF, 0xFF},
        {0x20AC, 0x80},
        {0x201C, 0x93},
        {0x0178, 0x9F},
        {0x2122, 0x99},
        // C1 controls, letters of other scripts, symbols and emoji have no byte.
        {0x80, 0},
        {0x9F, 0},
        {0x0416, 0},
        {0x2603, 0},
        {0x1F600, 0},
        {0, 0},
    };
    for (const CharacterCase& c : cases) {
        EXPECT_EQ(windows1252FromCodePoint(c.codePoint), c.character)
            << std::hex << static_cast<unsigned long>(c.codePoint);
        // A 0 stands for a refusal, so there is no byte to convert back: 0x0416 and 0x2603 both
        // give 0.
        if (c.character != 0) {
            EXPECT_EQ(codePointFromWindows1252(c.character), c.codePoint);
        }
    }
}

// These five bytes have no character in Windows-1252, so each decodes to the code point of its own
// number: 0x81 gives U+0081.
TEST(Windows1252, UndefinedBytesKeepTheirControlCodes) {
    for (unsigned char undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_EQ(codePointFromWindows1252(undefined), static_cast<char32_t>(undefined));
}

// The expected text is a std::string because it can hold NUL bytes, at which a plain C string
// would end.
struct TextCase {
    const char* utf8;
    std::string text;
};

// One NUL stands for one whole character or malformed sequence, however many bytes it took: the
// four bytes of an emoji give a single NUL. Literals are split before a digit because a hex escape
// would otherwise take the digit in as part of its number.
TEST(Windows1252FromUtf8, MarksWhatItCannotConvertWithNul) {
    const TextCase cases[] = {
        {"100", "100"},
        {"", ""},
        {"caf\xC3\xA9 \xE2\x82\xAC"
         "5",
         "caf\xE9 \x80"
         "5"},
        {"\xE2\x80\x9Cq\xE2\x80\x9D", "\x93q\x94"},
        // A character outside the set holds its place, so a reader sees where it was.
        {"12\xD0\x96"
         "3",
         std::string("12\0"
                     "3",
                     4)},
        {"\xF0\x9F\x98\x80", std::string("\0", 1)},
        // Malformed UTF-8: a lone continuation, a cut sequence, an overlong form, a surrogate.
        {"\x80", std::string("\0", 1)},
        {"ab\xC3", std::string("ab\0", 3)},
        {"\xC0\xAF"
         "7",
         std::string("\0"
                     "7",
                     2)},
        {"\xED\xA0\x80", std::string("\0", 1)},
    };
    for (const TextCase& c : cases) EXPECT_EQ(windows1252FromUtf8(c.utf8), c.text) << c.utf8;
}

TEST(Utf8FromWindows1252, RoundTripsEveryDefinedByte) {
    std::string all;
    // Byte 0 is left out because NUL marks a failed conversion. Between 0x80 and 0x9F a byte
    // counts as defined when it decodes to something other than its own number: 0x80 gives U+20AC
    // and goes in, 0x81 gives U+0081 and stays out.
    for (int b = 1; b < 256; ++b)
        if (b < 0x80 || b >= 0xA0 ||
            codePointFromWindows1252(static_cast<unsigned char>(b)) != static_cast<char32_t>(b))
            all += static_cast<char>(b);
    EXPECT_EQ(windows1252FromUtf8(utf8FromWindows1252(all)), all);
}

TEST(Latin1, RefusesWhatTheOtherSetLacks) {
    std::string out;
    EXPECT_TRUE(latin1FromWindows1252("caf\xE9", out));
    EXPECT_EQ(out, "caf\xE9");
    // Byte 0x80 is the euro sign in Windows-1252, and Latin-1 has no euro, so the whole conversion
    // is refused.
    EXPECT_FALSE(latin1FromWindows1252("5\x80", out));
    EXPECT_EQ(windows1252FromLatin1("\xFF"
                                    "a"),
              "\xFF"
              "a");
    // In Latin-1 0x85 is a control code, while Windows-1252 uses that byte for the ellipsis. It
    // becomes NUL, and the length of 2 keeps that NUL in the expected string.
    EXPECT_EQ(windows1252FromLatin1("a\x85"), std::string("a\0", 2));
}

}  // namespace
