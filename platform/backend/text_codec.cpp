/*
 * Converts the program's 8-bit Windows-1252 text to and from UTF-8, Latin-1 and single code
 * points. Text going out is widened byte by byte through the table and then encoded; text coming
 * in is decoded one sequence at a time and narrowed through the same table. Strict conversions
 * return false on the first thing they cannot take, while the others put NUL in its place and
 * carry on. Nothing is remembered between calls.
 */
#include "text_codec.h"

namespace platform {
namespace text {

namespace {

// Windows-1252 characters 0x80 to 0x9F; 0 marks the five bytes it leaves undefined.
const char16_t windows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The lead byte's high bits tell the length and the rest carry the value's top bits: U+00E9
// becomes 0xC0 | 3 and 0x80 | 0x29, that is C3 A9.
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

unsigned char windows1252FromCodePoint(char32_t codePoint) {
    if (codePoint == 0 || (codePoint >= 0x80 && codePoint < 0xA0)) return 0;
    if (codePoint < 0x100) return static_cast<unsigned char>(codePoint);
    // A match's index is its distance from 0x80: U+20AC at 0 gives 0x80, U+0178 at 31 gives 0x9F.
    // The 0 entries cannot match, as code point 0 has already returned.
    for (int i = 0; i < 32; ++i)
        if (windows1252High[i] == codePoint) return static_cast<unsigned char>(0x80 + i);
    return 0;
}

// Not a full inverse of windows1252FromCodePoint: byte 0x81 gives U+0081, which that function
// refuses.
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
    // Checked before the loop reads ahead, so no continuation byte is fetched from beyond the
    // string.
    if (i + extra >= utf8.size() && extra > 0) {
        ++i;
        return false;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(utf8[i + k]);
        if ((next & 0xC0) != 0x80) {
            ++i;
            return false;
        }
        c = (c << 6) | (next & 0x3F);
    }
    // From here a refused value still counts as one sequence: the surrogate ED A0 80 costs the
    // caller one failure, not three.
    i += extra + 1;
    // Overlong forms, surrogates and values past Unicode are not text.
    return c >= least && !(c >= 0xD800 && c < 0xE000) && c <= 0x10FFFF;
}

}  // namespace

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
    text.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t c = 0;
        // A NUL in the input also comes out as NUL, so the result alone does not tell it from a
        // refused character.
        text += static_cast<char>(decodeOne(utf8, i, c) ? windows1252FromCodePoint(c) : 0);
    }
    return text;
}

bool latin1FromWindows1252(const std::string& text, std::string& latin1) {
    // Clearing first means a failed call leaves no stale text behind.
    latin1.clear();
    for (char c : text) {
        const auto character = static_cast<unsigned char>(c);
        if (character >= 0x80 && character < 0xA0) return false;
    }
    latin1 = text;
    return true;
}

std::string windows1252FromLatin1(const std::string& latin1) {
    std::string text = latin1;
    for (char& c : text) {
        const auto character = static_cast<unsigned char>(c);
        if (character >= 0x80 && character < 0xA0) c = '\0';
    }
    return text;
}

}  // namespace text
}  // namespace platform
