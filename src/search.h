// The computation behind Submit: is the entry a number, and which prime answers it.
// Nothing here depends on the windowing platform.
#pragma once

#include <string>

// True when the whole text reads as one floating-point number.
bool isNumber(const std::string& text);

// Nonzero when n is prime (n itself) or 1 or less (2); 0 when n is composite.
int isPrime(int n);

// The highest prime at or below the whole number at the start of the text,
// or that number itself when it is 1 or less.
int loQuarn(const char* text);

enum class Outcome { NotNumeric, TooSmall, Found };

// What one submission shows on the result line.
struct Submission {
    Outcome outcome;
    int prime;      // the search result, when the entry was numeric
    char line[40];  // the text to draw, NUL-terminated
    int length;     // its length in characters
};

// The outcome rule: isNumber first, loQuarn only for a numeric entry.
Submission judgeEntry(const char* entry);
