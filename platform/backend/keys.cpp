/*
 * Turns a pressed key into a Windows virtual-key code, working from its keysym, the keyboard map
 * and, as a last resort, its place on the keyboard. In a layout that types Latin letters, the
 * keysym or the key's unshifted level decides through virtualKeyForKeysym. In other layouts a
 * Latin letter found on the key in its own or another layout comes first, then the US key at that
 * place, then the keysym's answer. A result of 0 means "no key" throughout, and it is what sends
 * the search on to the next source. Nothing is kept between calls.
 */
#include "keys.h"

#include <windows.h>

#include <xkbcommon/xkbcommon-keysyms.h>

namespace platform {
namespace keys {

namespace {

struct KeysymKey {
    unsigned long keysym;
    unsigned key;
};

// Searched in order for what the ranges in virtualKeyForKeysym leave over, so letters, digits and
// F1 to F24 need no entry. Several keysyms may share a key: left and right Shift both give
// VK_SHIFT.
const KeysymKey keysymKeys[] = {
    {XKB_KEY_BackSpace, VK_BACK},
    {XKB_KEY_Tab, VK_TAB},
    {XKB_KEY_ISO_Left_Tab, VK_TAB},
    {XKB_KEY_Clear, VK_CLEAR},
    {XKB_KEY_Return, VK_RETURN},
    {XKB_KEY_KP_Enter, VK_RETURN},
    {XKB_KEY_Shift_L, VK_SHIFT},
    {XKB_KEY_Shift_R, VK_SHIFT},
    {XKB_KEY_Control_L, VK_CONTROL},
    {XKB_KEY_Control_R, VK_CONTROL},
    {XKB_KEY_Alt_L, VK_MENU},
    {XKB_KEY_Alt_R, VK_MENU},
    {XKB_KEY_Meta_L, VK_MENU},
    {XKB_KEY_Meta_R, VK_MENU},
    {XKB_KEY_Pause, VK_PAUSE},
    {XKB_KEY_Caps_Lock, VK_CAPITAL},
    {XKB_KEY_Escape, VK_ESCAPE},
    {XKB_KEY_space, VK_SPACE},
    {XKB_KEY_KP_Space, VK_SPACE},
    {XKB_KEY_Prior, VK_PRIOR},
    {XKB_KEY_Next, VK_NEXT},
    {XKB_KEY_End, VK_END},
    {XKB_KEY_Home, VK_HOME},
    {XKB_KEY_Left, VK_LEFT},
    {XKB_KEY_Up, VK_UP},
    {XKB_KEY_Right, VK_RIGHT},
    {XKB_KEY_Down, VK_DOWN},
    {XKB_KEY_Print, VK_SNAPSHOT},
    {XKB_KEY_Insert, VK_INSERT},
    {XKB_KEY_Delete, VK_DELETE},
    // The keypad with Num Lock off moves the caret, as on Windows.
    {XKB_KEY_KP_Prior, VK_PRIOR},
    {XKB_KEY_KP_Next, VK_NEXT},
    {XKB_KEY_KP_End, VK_END},
    {XKB_KEY_KP_Home, VK_HOME},
    {XKB_KEY_KP_Left, VK_LEFT},
    {XKB_KEY_KP_Up, VK_UP},
    {XKB_KEY_KP_Right, VK_RIGHT},
    {XKB_KEY_KP_Down, VK_DOWN},
    {XKB_KEY_KP_Insert, VK_INSERT},
    {XKB_KEY_KP_Delete, VK_DELETE},
    {XKB_KEY_KP_Begin, VK_CLEAR},
    {XKB_KEY_KP_Multiply, VK_MULTIPLY},
    {XKB_KEY_KP_Add, VK_ADD},
    {XKB_KEY_KP_Separator, VK_SEPARATOR},
    {XKB_KEY_KP_Subtract, VK_SUBTRACT},
    {XKB_KEY_KP_Decimal, VK_DECIMAL},
    {XKB_KEY_KP_Divide, VK_DIVIDE},
    {XKB_KEY_Super_L, VK_LWIN},
    {XKB_KEY_Super_R, VK_RWIN},
    {XKB_KEY_Menu, VK_APPS},
    {XKB_KEY_Num_Lock, VK_NUMLOCK},
    {XKB_KEY_Scroll_Lock, VK_SCROLL},
    // The punctuation keys of the US layout.
    {XKB_KEY_semicolon, VK_OEM_1},
    {XKB_KEY_equal, VK_OEM_PLUS},
    {XKB_KEY_comma, VK_OEM_COMMA},
    {XKB_KEY_minus, VK_OEM_MINUS},
    {XKB_KEY_period, VK_OEM_PERIOD},
    {XKB_KEY_slash, VK_OEM_2},
    {XKB_KEY_grave, VK_OEM_3},
    {XKB_KEY_bracketleft, VK_OEM_4},
    {XKB_KEY_backslash, VK_OEM_5},
    {XKB_KEY_bracketright, VK_OEM_6},
    {XKB_KEY_apostrophe, VK_OEM_7},
};

// The US layout's keys by their place: the rows of the main block as the map names them,
// "AE01" being the first key of the digit row.
struct KeyRow {
    // Two letters and the terminating NUL, which the comparison in usVirtualKeyAt relies on.
    char name[3];
    // Column 01 is at index 0; places past the row's last key hold 0.
    unsigned keys[12];
};

const KeyRow usRows[] = {
    {"AE", {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', VK_OEM_MINUS, VK_OEM_PLUS}},
    {"AD", {'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', VK_OEM_4, VK_OEM_6}},
    {"AC", {'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K', 'L', VK_OEM_1, VK_OEM_7, 0}},
    {"AB", {'Z', 'X', 'C', 'V', 'B', 'N', 'M', VK_OEM_COMMA, VK_OEM_PERIOD, VK_OEM_2, 0, 0}},
};

// "AD03" is column 3 of the AD row, index 2, so 'E'.
unsigned usVirtualKeyAt(const std::string& name) {
    if (name == "TLDE") return VK_OEM_3;
    if (name == "BKSL") return VK_OEM_5;
    // The length is tested first, so that the digit tests never read past a shorter name.
    if (name.size() != 4 || name[2] < '0' || name[2] > '9' || name[3] < '0' || name[3] > '9')
        return 0;
    const int column = (name[2] - '0') * 10 + (name[3] - '0');
    // Keeps column - 1 within the twelve entries: "AE00" and "AE13" have no key here.
    if (column < 1 || column > 12) return 0;
    for (const KeyRow& row : usRows)
        if (name.compare(0, 2, row.name) == 0) return row.keys[column - 1];
    // Names such as "FK05" pass the digit tests but belong to no row.
    return 0;
}

bool isLatinLetter(unsigned long keysym) {
    return (keysym >= XKB_KEY_a && keysym <= XKB_KEY_z) ||
           (keysym >= XKB_KEY_A && keysym <= XKB_KEY_Z);
}

// A key with fewer layouts than the keyboard wraps the keyboard's layout round them.
unsigned layoutOfKey(const KeyboardMap& map, unsigned keycode, unsigned layout) {
    const unsigned count = map.layouts(keycode);
    // Layout 3 on a key with two layouts becomes 1. A count of 0 must not reach the modulo.
    return count == 0 ? 0 : layout % count;
}

// The Latin letter's virtual key the key gives in `layout` unshifted or shifted, else 0.
unsigned latinLetterOf(const KeyboardMap& map, unsigned keycode, unsigned layout) {
    for (unsigned level = 0; level < 2; ++level) {
        const unsigned long keysym = map.keysym(keycode, layout, level);
        if (isLatinLetter(keysym)) return virtualKeyForKeysym(keysym);
    }
    return 0;
}

// Whether a layout writes in Latin letters: whether any key types one unshifted. Hebrew's
// Latin capitals on the Shift level do not make it one.
bool writesLatin(const KeyboardMap& map, unsigned layout) {
    // The layout is not wrapped here: a key with fewer layouts would otherwise lend its Latin
    // letters to a layout it does not have.
    for (unsigned keycode = map.minKeycode(); keycode <= map.maxKeycode(); ++keycode)
        if (layout < map.layouts(keycode) && isLatinLetter(map.keysym(keycode, layout, 0)))
            return true;
    return false;
}

}  // namespace

unsigned virtualKeyForKeysym(unsigned long keysym) {
    // Both cases of a letter give the capital's code, since a virtual key names the key and not
    // the character.
    if (keysym >= XKB_KEY_a && keysym <= XKB_KEY_z)
        return static_cast<unsigned>('A' + (keysym - XKB_KEY_a));
    if (keysym >= XKB_KEY_A && keysym <= XKB_KEY_Z)
        return static_cast<unsigned>('A' + (keysym - XKB_KEY_A));
    if (keysym >= XKB_KEY_0 && keysym <= XKB_KEY_9)
        return static_cast<unsigned>('0' + (keysym - XKB_KEY_0));
    if (keysym >= XKB_KEY_KP_0 && keysym <= XKB_KEY_KP_9)
        return static_cast<unsigned>(VK_NUMPAD0 + (keysym - XKB_KEY_KP_0));
    if (keysym >= XKB_KEY_F1 && keysym <= XKB_KEY_F24)
        return static_cast<unsigned>(VK_F1 + (keysym - XKB_KEY_F1));
    for (const KeysymKey& entry : keysymKeys)
        if (entry.keysym == keysym) return entry.key;
    return 0;
}

unsigned virtualKeyForKey(const KeyboardMap& map, unsigned keycode, unsigned layout,
                          unsigned long keysym) {
    const unsigned own = layoutOfKey(map, keycode, layout);
    // Shifted symbols (! over 1) take the key of their unshifted level.
    const unsigned ofKeysym = virtualKeyForKeysym(keysym);
    // For '!' the table has nothing, so the key's unshifted '1' gives '1'.
    const unsigned key =
        ofKeysym != 0 ? ofKeysym : virtualKeyForKeysym(map.keysym(keycode, own, 0));
    if (writesLatin(map, layout)) return key;

    // A letter outranks the keysym's own key: one giving a slash unshifted and Q on Shift becomes
    // 'Q'.
    unsigned letter = latinLetterOf(map, keycode, own);
    const unsigned count = map.layouts(keycode);
    for (unsigned other = 0; other < count && letter == 0; ++other)
        if (other != own) letter = latinLetterOf(map, keycode, other);
    if (letter != 0) return letter;
    // Keys outside the main block, such as Return, have no US place and keep the key found from
    // the keysym.
    const unsigned us = usVirtualKeyAt(map.name(keycode));
    return us != 0 ? us : key;
}

unsigned char controlCharacterFor(unsigned virtualKey) {
    // Only capitals pass: 0x61 is 'a' as a character but VK_NUMPAD1 as a virtual key. 'C' gives
    // 0x03.
    if (virtualKey < 'A' || virtualKey > 'Z') return 0;
    return static_cast<unsigned char>(virtualKey - 'A' + 1);
}

}  // namespace keys
}  // namespace platform
