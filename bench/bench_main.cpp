// The one benchmark run of `make bench`: the Google benchmarks, then the measurements of
// whole processes, then a summary of every figure with its goal.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <utility>

#include "bench.h"

namespace bench {

namespace {

std::map<std::string, std::map<std::string, double>>& capturedCounters() {
    static std::map<std::string, std::map<std::string, double>> captured;
    return captured;
}

std::vector<std::pair<std::string, std::pair<std::string, std::string>>>& summaryLines() {
    static std::vector<std::pair<std::string, std::pair<std::string, std::string>>> lines;
    return lines;
}

// Prints as the console reporter does and keeps the counters for the summary.
class CapturingReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            std::map<std::string, double>& values = capturedCounters()[run.run_name.function_name];
            for (const auto& counter : run.counters) values[counter.first] = counter.second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

void printSummary() {
    std::size_t width = 0;
    for (const auto& line : summaryLines()) width = std::max(width, line.first.size());
    std::size_t valueWidth = 0;
    for (const auto& line : summaryLines())
        valueWidth = std::max(valueWidth, line.second.first.size());
    std::printf("\nSummary (ratios are of measurements taken side by side in this run)\n");
    for (const auto& line : summaryLines()) {
        std::printf("  %-*s  %-*s  %s\n", static_cast<int>(width), line.first.c_str(),
                    static_cast<int>(valueWidth), line.second.first.c_str(),
                    line.second.second.c_str());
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

std::vector<int> randomMix() {
    // The engine's raw output is fixed by the standard, unlike that of the distributions.
    std::mt19937 engine(20261220);
    std::vector<int> entries;
    for (int i = 0; i < 256; ++i)
        entries.push_back(static_cast<int>(100000000 + engine() % 900000000));
    return entries;
}

std::map<std::string, double> counters(const std::string& benchmark) {
    auto found = capturedCounters().find(benchmark);
    return found == capturedCounters().end() ? std::map<std::string, double>{} : found->second;
}

void summarise(const std::string& measurement, const std::string& value, const std::string& goal) {
    // Google Benchmark runs a benchmark several times while it sizes the run: the last
    // figures replace the earlier ones in place.
    for (auto& line : summaryLines()) {
        if (line.first == measurement) {
            line.second = {value, goal};
            return;
        }
    }
    summaryLines().push_back({measurement, {value, goal}});
}

}  // namespace bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::CapturingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(stdout);
#ifdef LOQUARN_BENCH_WINDOW
    bench::measureStartUpAndMemory();
#endif
    bench::measurePeers();
    bench::printSummary();
    benchmark::Shutdown();
    return 0;
}
