#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "search.h"

namespace {

void searchNineNines(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(loQuarn("999999999"));
}
BENCHMARK(searchNineNines)->Unit(benchmark::kMicrosecond);

// The composites in this entry's gap have both factors near the square root, so the walk
// costs about 296,000 divisions, the most of any nine-digit entry.
void searchCostliestEntry(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(loQuarn("951848020"));
}
BENCHMARK(searchCostliestEntry)->Unit(benchmark::kMicrosecond);

// The same nine-digit entries on every run and every standard library: the engine's raw
// output is fixed by the standard, unlike that of the distributions.
std::vector<std::string> randomNineDigitEntries(std::size_t count) {
    std::mt19937 engine(20261220);
    std::vector<std::string> entries;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t value = 100000000 + engine() % 900000000;
        entries.push_back(std::to_string(value));
    }
    return entries;
}

// One iteration searches the whole mix; the reported rate is entries per second.
void searchRandomMix(benchmark::State& state) {
    const std::vector<std::string> entries = randomNineDigitEntries(256);
    for (auto _ : state) {
        for (const std::string& entry : entries)
            benchmark::DoNotOptimize(loQuarn(entry.c_str()));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(entries.size()));
}
BENCHMARK(searchRandomMix)->Unit(benchmark::kMillisecond);

}  // namespace
