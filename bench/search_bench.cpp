#include <benchmark/benchmark.h>

#include "search.h"

static void costliestEntry(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(loQuarn("951848020"));
}
BENCHMARK(costliestEntry);

BENCHMARK_MAIN();
