// The system face's own measures. Every text the layer draws is laid out on these widths,
// whichever face draws the glyphs, so that the program's layout holds on every machine.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

struct SystemFace {
    // fontconfig's family name of the face and the size, in pixels at 96 dpi, of its text.
    static constexpr const char* family = "DejaVu Sans";
    static constexpr int pixelSize = 12;

    // In the face's design units, as its hhea and hmtx tables give them.
    static constexpr int unitsPerEm = 2048;
    static constexpr int ascender = 1901;
    static constexpr int descender = 483;
    static constexpr int maxAdvance = 3838;

    // The advance of each byte's character (Windows-1252), the undefined bytes and the
    // control characters with the face's missing-glyph shape.
    static constexpr std::array<uint16_t, 256> advances = {
        1229, 1229, 1229, 1229, 1229, 1229, 1229, 1229,  // 0x00
        1229, 1229, 1229, 1229, 1229, 1229, 1229, 1229,  // 0x08
        1229, 1229, 1229, 1229, 1229, 1229, 1229, 1229,  // 0x10
        1229, 1229, 1229, 1229, 1229, 1229, 1229, 1229,  // 0x18
        651,  821,  942,  1716, 1303, 1946, 1597, 563,   // 0x20
        799,  799,  1024, 1716, 651,  739,  651,  690,   // 0x28
        1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303,  // 0x30
        1303, 1303, 690,  690,  1716, 1716, 1716, 1087,  // 0x38
        2048, 1401, 1405, 1430, 1577, 1294, 1178, 1587,  // 0x40
        1540, 604,  604,  1343, 1141, 1767, 1532, 1612,  // 0x48
        1235, 1612, 1423, 1300, 1251, 1499, 1401, 2025,  // 0x50
        1403, 1251, 1403, 799,  690,  799,  1716, 1024,  // 0x58
        1024, 1255, 1300, 1126, 1300, 1260, 721,  1300,  // 0x60
        1298, 569,  569,  1186, 569,  1995, 1298, 1253,  // 0x68
        1300, 1300, 842,  1067, 803,  1298, 1212, 1675,  // 0x70
        1212, 1212, 1075, 1303, 690,  1303, 1716, 1229,  // 0x78
        1303, 1229, 651,  721,  1061, 2048, 1024, 1024,  // 0x80
        1024, 2748, 1300, 819,  2191, 1229, 1403, 1229,  // 0x88
        1229, 651,  651,  1061, 1061, 1208, 1024, 2048,  // 0x90
        1024, 2048, 1067, 819,  2095, 1229, 1075, 1251,  // 0x98
        651,  821,  1303, 1303, 1303, 1303, 690,  1024,  // 0xA0
        1024, 2048, 965,  1253, 1716, 739,  2048, 1024,  // 0xA8
        1024, 1716, 821,  821,  1024, 1303, 1303, 651,   // 0xB0
        1024, 821,  965,  1253, 1985, 1985, 1985, 1087,  // 0xB8
        1401, 1401, 1401, 1401, 1401, 1401, 1995, 1430,  // 0xC0
        1294, 1294, 1294, 1294, 604,  604,  604,  604,   // 0xC8
        1587, 1532, 1612, 1612, 1612, 1612, 1612, 1716,  // 0xD0
        1612, 1499, 1499, 1499, 1499, 1251, 1239, 1290,  // 0xD8
        1255, 1255, 1255, 1255, 1255, 1255, 2011, 1126,  // 0xE0
        1260, 1260, 1260, 1260, 569,  569,  569,  569,   // 0xE8
        1253, 1298, 1253, 1253, 1253, 1253, 1253, 1716,  // 0xF0
        1253, 1298, 1298, 1298, 1298, 1212, 1300, 1212,  // 0xF8
    };
};

}  // namespace platform
