// Windows-1252, the layer's 8-bit character set, and Unicode.
#pragma once

#include <array>
#include <string>

namespace platform {

// Windows-1252 differs from Latin-1 only in 0x80-0x9F. The five bytes the code page leaves
// undefined keep their Latin-1 (C1 control) meaning, as Windows maps them.
constexpr std::array<char32_t, 32> cp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

inline char32_t codePointOf(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) return cp1252High[byte - 0x80];
    return byte;
}

// The byte for a code point, or false when Windows-1252 has none.
inline bool byteOf(char32_t codePoint, unsigned char& byte) {
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
        byte = static_cast<unsigned char>(codePoint);
        return true;
    }
    for (size_t i = 0; i < cp1252High.size(); ++i)
        if (cp1252High[i] == codePoint) {
            byte = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    return false;
}

}  // namespace platform
