// The keys of the entry field's shortcuts in the layouts people use, by their place on the
// keyboard: what the layout tests on X11 and Wayland share.
#pragma once

namespace layouttest {

// The places of the letters the entry field's shortcuts use in one layout, by their names
// in the keymap ("AC01" is where the US layout has A), whether its digits (AE01 for 1) need
// Shift, and a letter key with what it types there unmodified (0: a character
// Windows-1252 lacks, which the field refuses).
struct LayoutShortcuts {
    const char* layout;
    const char* variant;
    bool shiftedDigits;
    const char* a;
    const char* c;
    const char* v;
    const char* z;
    const char* letter;
    char typed;
};

// Non-Latin layouts take the US letters' places; Latin ones keep their own letters.
inline const LayoutShortcuts layoutShortcuts[] = {
    {"ru", "", false, "AC01", "AB03", "AB04", "AB01", "AC01", 0},
    {"gr", "", false, "AC01", "AB03", "AB04", "AB01", "AB04", 0},
    {"il", "", false, "AC01", "AB03", "AB04", "AB01", "AC02", 0},
    {"fr", "", true, "AD01", "AB03", "AB04", "AD02", "AD01", 'a'},
    {"de", "", false, "AC01", "AB03", "AB04", "AD06", "AD06", 'z'},
    {"us", "dvorak", false, "AC01", "AD08", "AB09", "AB10", "AD08", 'c'},
};

}  // namespace layouttest
