// The window icon at the six square sizes, made from Prime.ico each time a window is given
// its icon: part of every start-up on X11.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench.h"
#include "ico.h"
#include "icon_set.h"

namespace {

void windowIconSetOfPrimeIco(benchmark::State& state) {
    platform::IconImage prime;
    if (!platform::loadIconFile(LOQUARN_RESOURCE_DIR "/Prime.ico", prime)) {
        state.SkipWithError("cannot read Prime.ico");
        return;
    }
    std::vector<double> seconds;
    for (auto _ : state) {
        const auto start = bench::Clock::now();
        benchmark::DoNotOptimize(platform::windowIconSet(prime));
        const double elapsed = bench::secondsBetween(start, bench::Clock::now());
        state.SetIterationTime(elapsed);
        seconds.push_back(elapsed);
    }
    const double microseconds = bench::median(seconds) * 1e6;
    state.counters["median_us"] = microseconds;
    bench::summarise("window icon at six square sizes from Prime.ico",
                     bench::format("%.0f us", microseconds));
}
BENCHMARK(windowIconSetOfPrimeIco)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
