#include "search.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sstream>

namespace {

const char notNumericLine[] = "Entry Not Numeric                ";
const char tooSmallLine[] = "Entry must be 2 or greater.";

// Reads the leading base-10 integer as strtol does, saturated to the int range so
// that a 64-bit long behaves like the 32-bit long of Windows.
int leadingInteger(const char* text) {
    long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

bool isNumber(const std::string& text) {
    std::istringstream stream(text, std::ios::in);
    stream.imbue(std::locale::classic());
    double value;
    stream >> value;
    return !stream.fail() && stream.eof();
}

int isPrime(int n) {
    if (n <= 1) return 2;
    for (int divisor = 2;; ++divisor) {
        int bound = static_cast<int>(std::sqrt(static_cast<double>(n)));
        if (divisor > bound) return n;
        if (n % divisor == 0) return 0;
    }
}

int loQuarn(const char* text) {
    // Walking down from the number itself is the same walk as starting one above it,
    // without overflowing at INT_MAX.
    for (int candidate = leadingInteger(text);; --candidate) {
        if (isPrime(candidate) != 0) return candidate;
    }
}

Submission judgeEntry(const char* entry) {
    Submission result{};
    if (!isNumber(std::string(entry))) {
        result.outcome = Outcome::NotNumeric;
        std::memcpy(result.line, notNumericLine, sizeof notNumericLine);
        result.length = static_cast<int>(sizeof notNumericLine - 1);
        return result;
    }
    result.prime = loQuarn(entry);
    if (result.prime > 1) {
        result.outcome = Outcome::Found;
        // %li takes a long: pass one, and never write past the buffer.
        result.length = std::snprintf(result.line, sizeof result.line, "Highest Prime Is: %li",
                                      static_cast<long>(result.prime));
    } else {
        result.outcome = Outcome::TooSmall;
        std::memcpy(result.line, tooSmallLine, sizeof tooSmallLine);
        result.length = static_cast<int>(sizeof tooSmallLine - 1);
    }
    return result;
}
