// What the benchmark files share: medians, the results of the Google benchmarks, the
// measurements that run outside Google Benchmark, and the summary printed at the end.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double secondsBetween(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double>(end - start).count();
}

// The middle value: on a shared machine the outliers all lie on the slow side.
double median(std::vector<double> values);
// The value a `fraction` of the way up the sorted values, 0.25 for the lower quartile.
double quantile(std::vector<double> values, double fraction);

// The nine-digit entries of the random mix, the same on every run and every library.
std::vector<int> randomMix();

// printf into a string, for the lines of the summary.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

// One line of the summary printed after everything has run.
void summarise(const std::string& measurement, const std::string& value,
               const std::string& goal = "");

// Measurements of whole processes, which Google Benchmark does not fit: each prints its
// own table and adds its lines to the summary.
void measureStartUpAndMemory();
void measurePeers();

}  // namespace bench
