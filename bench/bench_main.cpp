// The one benchmark run of `make bench`: the Google benchmarks, then the measurements of
// whole processes, then a summary of every figure with its goal.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <random>

#include "bench.h"

namespace bench {

namespace {

struct SummaryLine {
    std::string measurement;
    std::string value;
    std::string goal;
};

std::vector<SummaryLine>& summaryLines() {
    static std::vector<SummaryLine> lines;
    return lines;
}

void printSummary() {
    std::size_t width = 0, valueWidth = 0;
    for (const SummaryLine& line : summaryLines()) {
        width = std::max(width, line.measurement.size());
        valueWidth = std::max(valueWidth, line.value.size());
    }
    std::printf("\nSummary (ratios are of measurements taken side by side in this run)\n");
    for (const SummaryLine& line : summaryLines()) {
        std::printf("  %-*s  %-*s  %s\n", static_cast<int>(width), line.measurement.c_str(),
                    static_cast<int>(valueWidth), line.value.c_str(), line.goal.c_str());
    }
}

}  // namespace

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle),
                     values.end());
    double upper = values[middle];
    if (values.size() % 2 != 0) return upper;
    double lower =
        *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
    return (lower + upper) / 2;
}

double quantile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const double position = fraction * static_cast<double>(values.size() - 1);
    const std::size_t below = static_cast<std::size_t>(position);
    const std::size_t above = std::min(below + 1, values.size() - 1);
    return values[below] +
           (position - static_cast<double>(below)) * (values[above] - values[below]);
}

std::vector<int> randomMix() {
    // The engine's raw output is fixed by the standard, unlike that of the distributions.
    std::mt19937 engine(20261220);
    std::vector<int> entries;
    for (int i = 0; i < 256; ++i)
        entries.push_back(static_cast<int>(100000000 + engine() % 900000000));
    return entries;
}

std::string format(const char* pattern, ...) {
    char text[256];
    va_list arguments;
    va_start(arguments, pattern);
    std::vsnprintf(text, sizeof text, pattern, arguments);
    va_end(arguments);
    return text;
}

void summarise(const std::string& measurement, const std::string& value, const std::string& goal) {
    // Google Benchmark runs a benchmark several times while it sizes the run: the last
    // figures replace the earlier ones in place.
    for (SummaryLine& line : summaryLines()) {
        if (line.measurement == measurement) {
            line = {measurement, value, goal};
            return;
        }
    }
    summaryLines().push_back({measurement, value, goal});
}

}  // namespace bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    std::fflush(stdout);
#ifdef LOQUARN_BENCH_WINDOW
    bench::measureStartUpAndMemory();
#endif
    bench::measurePeers();
    bench::printSummary();
    benchmark::Shutdown();
    return 0;
}
