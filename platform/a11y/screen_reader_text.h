// Text between the layer's 8-bit characters and the UTF-8 a screen reader speaks; each 8-bit
// character is one character, so offsets are the same on both sides.
#pragma once

#include <string>

namespace platform {
namespace a11y {

std::string toUtf8(const std::string& text);
// What a screen reader gives to type, as the field may take it: characters that typing and
// pasting refuse (those Windows-1252 cannot hold) are left out; NUL ends the text.
std::string fromUtf8(const char* text, int bytes);

}  // namespace a11y
}  // namespace platform
