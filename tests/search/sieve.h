// Reference answers for the search, computed by a sieve of Eratosthenes instead of
// trial division, so that a fault in one cannot hide the same fault in the other.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// For every entry n in [low, high), with 2 <= low < high <= 2^31, the highest prime at
// or below n. The sieve starts a little below low so that the first entries find their
// prime; the margin exceeds every gap between consecutive primes below 2^31 (at most 292).
inline std::vector<int> highestPrimesFromSieve(std::int64_t low, std::int64_t high) {
    const std::int64_t margin = 1000;
    const std::int64_t start = std::max<std::int64_t>(2, low - margin);

    std::int64_t root = 1;
    while ((root + 1) * (root + 1) < high) ++root;
    std::vector<bool> smallComposite(static_cast<std::size_t>(root) + 1, false);
    std::vector<std::int64_t> smallPrimes;
    for (std::int64_t p = 2; p <= root; ++p) {
        if (smallComposite[p]) continue;
        smallPrimes.push_back(p);
        for (std::int64_t multiple = p * p; multiple <= root; multiple += p) {
            smallComposite[multiple] = true;
        }
    }

    std::vector<bool> composite(static_cast<std::size_t>(high - start), false);
    for (std::int64_t p : smallPrimes) {
        std::int64_t first = std::max(p * p, (start + p - 1) / p * p);
        for (std::int64_t multiple = first; multiple < high; multiple += p) {
            composite[multiple - start] = true;
        }
    }

    std::vector<int> answers(static_cast<std::size_t>(high - low));
    std::int64_t lastPrime = 0;
    for (std::int64_t n = start; n < high; ++n) {
        if (!composite[n - start]) lastPrime = n;
        if (n >= low) answers[n - low] = static_cast<int>(lastPrime);
    }
    return answers;
}
