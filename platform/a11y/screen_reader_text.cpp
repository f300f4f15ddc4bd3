#include "screen_reader_text.h"

#include <algorithm>
#include <cstring>

#include "text_codec.h"

namespace platform {
namespace a11y {

std::string toUtf8(const std::string& text) {
    return text::utf8FromWindows1252(text);
}

std::string fromUtf8(const char* text, int bytes) {
    if (text == nullptr) return {};
    size_t length = bytes < 0 ? std::strlen(text) : strnlen(text, static_cast<size_t>(bytes));
    // The codec marks each character it refuses with NUL, which no text keeps.
    std::string result = text::windows1252FromUtf8(std::string(text, length));
    result.erase(std::remove(result.begin(), result.end(), '\0'), result.end());
    return result;
}

}  // namespace a11y
}  // namespace platform
