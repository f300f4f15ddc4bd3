// What the display backends make of keys and text: Windows virtual-key codes for keysyms
// (X11 and xkbcommon share their values), and the conversions between UTF-8 and the 8-bit
// Windows-1252 text of the program.
#pragma once

#include <cstdint>
#include <string>

namespace platform {
namespace keys {

// The virtual-key code of a keysym, or 0 when the key has none.
unsigned virtualKeyForKeysym(unsigned long keysym);

// The Windows-1252 byte of a Unicode code point, or 0 when the character set lacks it.
unsigned char windows1252FromCodePoint(char32_t codePoint);
char32_t codePointFromWindows1252(unsigned char character);

// Decodes UTF-8 into code points. Returns false for malformed input.
bool decodeUtf8(const std::string& utf8, std::u32string& codePoints);

std::string utf8FromWindows1252(const std::string& text);
// Each character that Windows-1252 lacks, and each malformed sequence, becomes NUL: the
// caller refuses the text only if it keeps such a place.
std::string windows1252FromUtf8(const std::string& utf8);
// ISO 8859-1, the STRING type of X selections and properties.
bool latin1FromWindows1252(const std::string& text, std::string& latin1);
// The C1 controls, which Windows-1252 uses for other characters, become NUL.
std::string windows1252FromLatin1(const std::string& latin1);

}  // namespace keys
}  // namespace platform
