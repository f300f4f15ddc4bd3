// The one text codec of the layer: the program's 8-bit Windows-1252 text and Unicode, and
// UTF-8. Keys, selections, titles, fonts and the accessibility module all go through it, so
// a character is refused or kept the same way wherever it comes from.
#pragma once

#include <string>

namespace platform {
namespace text {

// The Windows-1252 byte of a Unicode code point, or 0 when the character set lacks it. The
// five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) are no
// character's: U+0081 and the like are refused, as NUL is.
unsigned char windows1252FromCodePoint(char32_t codePoint);
// The code point of a byte; an undefined byte keeps its own value, as a C1 control.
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

}  // namespace text
}  // namespace platform
