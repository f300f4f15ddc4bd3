// The outcome rule on any entry the read buffer can hold: up to ten 8-bit characters.
// Beyond not crashing, each outcome is checked against independent oracles: the line has
// one of the three forms, a found prime is prime, at most the leading integer, and no
// prime lies between them, and isNumber agrees with a grammar check plus strtod.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "search.h"

namespace {

constexpr size_t maxEntryLength = 10;

void fail(const char* what, const std::string& entry) {
    std::fprintf(stderr, "outcome fuzzer: %s for entry \"", what);
    for (unsigned char c : entry) std::fprintf(stderr, c >= 0x20 && c < 0x7F ? "%c" : "\\x%02X", c);
    std::fprintf(stderr, "\"\n");
    std::abort();
}

bool primeByTrialDivision(long long n) {
    if (n < 2) return false;
    for (long long divisor = 2; divisor * divisor <= n; ++divisor)
        if (n % divisor == 0) return false;
    return true;
}

// The leading integer as strtol reads it where long has 32 bits, as on Windows.
long long leadingInteger(const char* text) {
    long long value = std::strtoll(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return value;
}

bool isSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// The number form that formatted input of a double accepts, written out: white space,
// a sign, digits with at most one point and at least one digit, an optional exponent
// with digits, and nothing after it. A value too large for a double is refused.
bool numberOracle(const std::string& text) {
    size_t at = 0;
    auto peek = [&] { return at < text.size() ? static_cast<unsigned char>(text[at]) : 0; };
    while (at < text.size() && isSpace(peek())) ++at;
    const size_t start = at;
    if (peek() == '+' || peek() == '-') ++at;
    size_t mantissaDigits = 0;
    while (isDigit(peek())) ++at, ++mantissaDigits;
    if (peek() == '.') {
        ++at;
        while (isDigit(peek())) ++at, ++mantissaDigits;
    }
    if (mantissaDigits == 0) return false;
    if (peek() == 'e' || peek() == 'E') {
        ++at;
        if (peek() == '+' || peek() == '-') ++at;
        size_t exponentDigits = 0;
        while (isDigit(peek())) ++at, ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    if (at != text.size()) return false;
    errno = 0;
    double value = std::strtod(text.c_str() + start, nullptr);
    return !std::isinf(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The entry is a C string read from the field: it ends at the first NUL.
    std::string entry(reinterpret_cast<const char*>(data), std::min(size, maxEntryLength));
    entry = entry.c_str();

    const bool numeric = isNumber(entry);
    if (numeric != numberOracle(entry)) fail("isNumber disagrees with the oracle", entry);

    const Submission result = judgeEntry(entry.c_str());
    if (result.length < 0 || static_cast<size_t>(result.length) >= sizeof result.line ||
        std::strlen(result.line) != static_cast<size_t>(result.length))
        fail("the line's length is wrong", entry);
    const std::string line(result.line, static_cast<size_t>(result.length));

    if (!numeric) {
        if (result.outcome != Outcome::NotNumeric || line != "Entry Not Numeric                ")
            fail("a non-numeric entry has the wrong outcome", entry);
        return 0;
    }
    const long long leading = leadingInteger(entry.c_str());
    if (leading < 2) {
        if (result.outcome != Outcome::TooSmall || line != "Entry must be 2 or greater." ||
            result.prime != leading)
            fail("a small entry has the wrong outcome", entry);
        return 0;
    }
    if (result.outcome != Outcome::Found ||
        line != "Highest Prime Is: " + std::to_string(result.prime))
        fail("a found prime has the wrong line", entry);
    if (result.prime > leading || !primeByTrialDivision(result.prime))
        fail("the answer is not a prime at or below the entry", entry);
    for (long long between = static_cast<long long>(result.prime) + 1; between <= leading;
         ++between)
        if (primeByTrialDivision(between)) fail("a higher prime was missed", entry);
    return 0;
}
