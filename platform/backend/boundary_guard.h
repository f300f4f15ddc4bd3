// The catch at every entry of a module boundary (display_module.h, accessibility_module.h):
// the two sides carry their own C++ runtimes, so nothing thrown may leave the side it was
// thrown on.
#pragma once

#include <cstdio>
#include <exception>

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

}  // namespace platform
