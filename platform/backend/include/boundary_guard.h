// The catch at every entry of a module boundary (display_module.h, accessibility_module.h):
// the two sides carry their own C++ runtimes, so nothing thrown may leave the side it was
// thrown on, and text crosses only as copies into the other side's buffers.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace platform {

// Runs `body`; whatever it throws is reported on standard error as a failure of `side` in
// `call`, and `fallback` returned.
template <typename Result, typename Body>
Result guarded(const char* side, const char* call, Result fallback, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "loQuarn: %s failed in %s: %s\n", side, call, failure.what());
    } catch (...) {
        std::fprintf(stderr, "loQuarn: %s failed in %s\n", side, call);
    }
    return fallback;
}

// Copies `text` into the other side's buffer of `size` bytes, cut to fit, NUL-terminated.
inline void copyOut(const std::string& text, char* to, size_t size) {
    if (size == 0) return;
    const size_t length = std::min(text.size(), size - 1);
    std::memcpy(to, text.data(), length);
    to[length] = '\0';
}

}  // namespace platform
