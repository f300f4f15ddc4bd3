/*
 * Turns X11 and xkbcommon keysyms into Windows virtual-key codes, and converts text between
 * Windows-1252, Latin-1, UTF-8 and code points. Key lookup computes the code for runs of letters,
 * digits and function keys and searches a table for the rest. Both UTF-8 readers go through one
 * decoder that moves an index along the string, and both Windows-1252 directions share one
 * 32-entry table. The functions keep no state between calls, and 0 or NUL is the answer for
 * whatever has no counterpart.
 */
#include "keys.h"

#include <xkbcommon/xkbcommon-keysyms.h>

namespace platform {
namespace keys {

namespace {

// Windows virtual-key codes, as Microsoft publishes them.
enum VirtualKey : unsigned {
    vkBack = 0x08,
    vkTab = 0x09,
    vkClear = 0x0C,
    vkReturn = 0x0D,
    vkShift = 0x10,
    vkControl = 0x11,
    vkMenu = 0x12,
    vkPause = 0x13,
    vkCapital = 0x14,
    vkEscape = 0x1B,
    vkSpace = 0x20,
    vkPrior = 0x21,
    vkNext = 0x22,
    vkEnd = 0x23,
    vkHome = 0x24,
    vkLeft = 0x25,
    vkUp = 0x26,
    vkRight = 0x27,
    vkDown = 0x28,
    vkSnapshot = 0x2C,
    vkInsert = 0x2D,
    vkDelete = 0x2E,
    vkLeftWindows = 0x5B,
    vkRightWindows = 0x5C,
    vkApps = 0x5D,
    // First of ten consecutive codes: keypad digit n is vkNumpad0 + n, so 9 is 0x69, just below
    // vkMultiply.
    vkNumpad0 = 0x60,
    vkMultiply = 0x6A,
    vkAdd = 0x6B,
    vkSeparator = 0x6C,
    vkSubtract = 0x6D,
    vkDecimal = 0x6E,
    vkDivide = 0x6F,
    // First of 24 consecutive codes, ending with F24 at 0x87.
    vkF1 = 0x70,
    vkNumLock = 0x90,
    vkScroll = 0x91,
    vkOem1 = 0xBA,
    vkOemPlus = 0xBB,
    vkOemComma = 0xBC,
    vkOemMinus = 0xBD,
    vkOemPeriod = 0xBE,
    vkOem2 = 0xBF,
    vkOem3 = 0xC0,
    vkOem4 = 0xDB,
    vkOem5 = 0xDC,
    vkOem6 = 0xDD,
    vkOem7 = 0xDE,
};

struct KeysymKey {
    unsigned long keysym;
    unsigned key;
};

// Searched from the top, so the first entry for a keysym wins. Several keysyms may share a key:
// left and right Shift both give vkShift, and the side is lost. Letters, digits and function keys
// are missing here because virtualKeyForKeysym computes them.
const KeysymKey keysymKeys[] = {
    {XKB_KEY_BackSpace, vkBack},
    {XKB_KEY_Tab, vkTab},
    {XKB_KEY_ISO_Left_Tab, vkTab},
    {XKB_KEY_Clear, vkClear},
    {XKB_KEY_Return, vkReturn},
    {XKB_KEY_KP_Enter, vkReturn},
    {XKB_KEY_Shift_L, vkShift},
    {XKB_KEY_Shift_R, vkShift},
    {XKB_KEY_Control_L, vkControl},
    {XKB_KEY_Control_R, vkControl},
    {XKB_KEY_Alt_L, vkMenu},
    {XKB_KEY_Alt_R, vkMenu},
    {XKB_KEY_Meta_L, vkMenu},
    {XKB_KEY_Meta_R, vkMenu},
    {XKB_KEY_Pause, vkPause},
    {XKB_KEY_Caps_Lock, vkCapital},
    {XKB_KEY_Escape, vkEscape},
    {XKB_KEY_space, vkSpace},
    {XKB_KEY_KP_Space, vkSpace},
    {XKB_KEY_Prior, vkPrior},
    {XKB_KEY_Next, vkNext},
    {XKB_KEY_End, vkEnd},
    {XKB_KEY_Home, vkHome},
    {XKB_KEY_Left, vkLeft},
    {XKB_KEY_Up, vkUp},
    {XKB_KEY_Right, vkRight},
    {XKB_KEY_Down, vkDown},
    {XKB_KEY_Print, vkSnapshot},
    {XKB_KEY_Insert, vkInsert},
    {XKB_KEY_Delete, vkDelete},
    // The keypad with Num Lock off moves the caret, as on Windows.
    {XKB_KEY_KP_Prior, vkPrior},
    {XKB_KEY_KP_Next, vkNext},
    {XKB_KEY_KP_End, vkEnd},
    {XKB_KEY_KP_Home, vkHome},
    {XKB_KEY_KP_Left, vkLeft},
    {XKB_KEY_KP_Up, vkUp},
    {XKB_KEY_KP_Right, vkRight},
    {XKB_KEY_KP_Down, vkDown},
    {XKB_KEY_KP_Insert, vkInsert},
    {XKB_KEY_KP_Delete, vkDelete},
    {XKB_KEY_KP_Begin, vkClear},
    {XKB_KEY_KP_Multiply, vkMultiply},
    {XKB_KEY_KP_Add, vkAdd},
    {XKB_KEY_KP_Separator, vkSeparator},
    {XKB_KEY_KP_Subtract, vkSubtract},
    {XKB_KEY_KP_Decimal, vkDecimal},
    {XKB_KEY_KP_Divide, vkDivide},
    {XKB_KEY_Super_L, vkLeftWindows},
    {XKB_KEY_Super_R, vkRightWindows},
    {XKB_KEY_Menu, vkApps},
    {XKB_KEY_Num_Lock, vkNumLock},
    {XKB_KEY_Scroll_Lock, vkScroll},
    // The punctuation keys of the US layout.
    {XKB_KEY_semicolon, vkOem1},
    {XKB_KEY_equal, vkOemPlus},
    {XKB_KEY_comma, vkOemComma},
    {XKB_KEY_minus, vkOemMinus},
    {XKB_KEY_period, vkOemPeriod},
    {XKB_KEY_slash, vkOem2},
    {XKB_KEY_grave, vkOem3},
    {XKB_KEY_bracketleft, vkOem4},
    {XKB_KEY_backslash, vkOem5},
    {XKB_KEY_bracketright, vkOem6},
    {XKB_KEY_apostrophe, vkOem7},
};

// Windows-1252 characters 0x80 to 0x9F; 0 marks the five bytes it leaves undefined.
const char16_t windows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Picks the shortest form that holds the code point, six bits to each continuation byte. U+20AC
// takes three bytes: 0xE0 | 2, 0x80 | 0x02 and 0x80 | 0x2C, that is E2 82 AC.
void appendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

// Both letter cases give the capital's code, since a virtual key names the key and not the
// character: q and Q are both 0x51.
unsigned virtualKeyForKeysym(unsigned long keysym) {
    if (keysym >= XKB_KEY_a && keysym <= XKB_KEY_z)
        return static_cast<unsigned>('A' + (keysym - XKB_KEY_a));
    if (keysym >= XKB_KEY_A && keysym <= XKB_KEY_Z)
        return static_cast<unsigned>('A' + (keysym - XKB_KEY_A));
    if (keysym >= XKB_KEY_0 && keysym <= XKB_KEY_9)
        return static_cast<unsigned>('0' + (keysym - XKB_KEY_0));
    if (keysym >= XKB_KEY_KP_0 && keysym <= XKB_KEY_KP_9)
        return static_cast<unsigned>(vkNumpad0 + (keysym - XKB_KEY_KP_0));
    if (keysym >= XKB_KEY_F1 && keysym <= XKB_KEY_F24)
        return static_cast<unsigned>(vkF1 + (keysym - XKB_KEY_F1));
    // Only the unshifted punctuation is listed, so a keysym such as colon finds nothing and yields
    // 0.
    for (const KeysymKey& entry : keysymKeys)
        if (entry.keysym == keysym) return entry.key;
    return 0;
}

// Below 0x100 the two sets agree except for 0x80 to 0x9F, which only the table can produce: U+2019
// stands at index 18 and becomes 0x92. NUL must be turned away first, or it would match the
// table's 0 entries.
unsigned char windows1252FromCodePoint(char32_t codePoint) {
    if (codePoint == 0 || (codePoint >= 0x80 && codePoint < 0xA0)) return 0;
    if (codePoint < 0x100) return static_cast<unsigned char>(codePoint);
    for (int i = 0; i < 32; ++i)
        if (windows1252High[i] == codePoint) return static_cast<unsigned char>(0x80 + i);
    return 0;
}

char32_t codePointFromWindows1252(unsigned char character) {
    if (character >= 0x80 && character < 0xA0 && windows1252High[character - 0x80] != 0)
        return windows1252High[character - 0x80];
    return character;
}

namespace {

// Decodes the sequence at `i` and steps past it; false, stepping one byte, when it is
// malformed.
bool decodeOne(const std::string& utf8, size_t& i, char32_t& c) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    int extra = 0;
    // The smallest value that needs this many bytes; anything lower was written in an overlong
    // form.
    char32_t least = 0;
    if (lead < 0x80) {
        c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        c = lead & 0x1F;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        c = lead & 0x0F;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        c = lead & 0x07;
        least = 0x10000;
    } else {
        ++i;
        return false;
    }
    // The sequence runs past the end of the string. Only the lead byte is skipped, so the bytes
    // after it are tried again as leads: a final E2 82 fails twice.
    if (i + extra >= utf8.size() && extra > 0) {
        ++i;
        return false;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(utf8[i + k]);
        if ((next & 0xC0) != 0x80) {
            // Stepping over the lead alone keeps a valid character that follows a broken sequence,
            // as the A in C3 41.
            ++i;
            return false;
        }
        c = (c << 6) | (next & 0x3F);
    }
    // The index moves before the value is judged, so a complete but forbidden sequence such as C0
    // 80 is skipped whole and fails once.
    i += extra + 1;
    // Overlong forms, surrogates and values past Unicode are not text.
    return c >= least && !(c >= 0xD800 && c < 0xE000) && c <= 0x10FFFF;
}

}  // namespace

// Stops at the first malformed sequence, leaving the code points decoded before it in the output.
// Empty input succeeds with an empty result.
bool decodeUtf8(const std::string& utf8, std::u32string& codePoints) {
    codePoints.clear();
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t c = 0;
        if (!decodeOne(utf8, i, c)) return false;
        codePoints += c;
    }
    return true;
}

std::string utf8FromWindows1252(const std::string& text) {
    std::string utf8;
    for (char c : text) appendUtf8(codePointFromWindows1252(static_cast<unsigned char>(c)), utf8);
    return utf8;
}

std::string windows1252FromUtf8(const std::string& utf8) {
    std::string text;
    // Each pass consumes at least one byte and adds exactly one character, so the input's length
    // is enough room.
    text.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t c = 0;
        text += static_cast<char>(decodeOne(utf8, i, c) ? windows1252FromCodePoint(c) : 0);
    }
    return text;
}

// Succeeds only when no byte lies in 0x80 to 0x9F, where the two sets differ; on failure the
// output is empty. The arguments must be different strings, because the output is cleared before
// the text is read.
bool latin1FromWindows1252(const std::string& text, std::string& latin1) {
    latin1.clear();
    for (char c : text) {
        const auto character = static_cast<unsigned char>(c);
        if (character >= 0x80 && character < 0xA0) return false;
    }
    latin1 = text;
    return true;
}

// Replaces in place, so the length and the position of every other character stay the same.
std::string windows1252FromLatin1(const std::string& latin1) {
    std::string text = latin1;
    for (char& c : text) {
        const auto character = static_cast<unsigned char>(c);
        if (character >= 0x80 && character < 0xA0) c = '\0';
    }
    return text;
}

}  // namespace keys
}  // namespace platform
