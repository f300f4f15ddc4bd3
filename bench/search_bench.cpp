// The search through the library against a plain loop of the same algorithm written here,
// measured in alternation so that both see the same machine.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench.h"
#include "search.h"

namespace {

// Trial division by every divisor from 2 up to the truncated square root, with 32-bit
// division, as plainly as it can be written: the bound is the same at every divisor, so it
// is computed once.
int referenceIsPrime(int n) {
    if (n <= 1) return 2;
    const int bound = static_cast<int>(std::sqrt(static_cast<double>(n)));
    for (int divisor = 2; divisor <= bound; ++divisor)
        if (n % divisor == 0) return 0;
    return n;
}

int referenceSearch(int n) {
    for (;; --n)
        if (referenceIsPrime(n) != 0) return n;
}

struct Workload {
    std::vector<std::string> texts;  // what the library reads
    std::vector<int> numbers;        // what the reference reads
};

Workload workloadOf(const std::vector<int>& entries) {
    Workload workload;
    for (int entry : entries) {
        workload.texts.push_back(std::to_string(entry));
        workload.numbers.push_back(entry);
    }
    return workload;
}

double timeLibrary(const Workload& workload, long& checksum) {
    bench::Clock::time_point start = bench::Clock::now();
    for (const std::string& text : workload.texts) {
        int prime = loQuarn(text.c_str());
        benchmark::DoNotOptimize(prime);
        checksum += prime;
    }
    return bench::secondsBetween(start, bench::Clock::now());
}

double timeReference(const Workload& workload, long& checksum) {
    bench::Clock::time_point start = bench::Clock::now();
    for (int number : workload.numbers) {
        int prime = referenceSearch(number);
        benchmark::DoNotOptimize(prime);
        checksum += prime;
    }
    return bench::secondsBetween(start, bench::Clock::now());
}

// Each iteration runs the workload once through each, the order swapped every time; the
// ratio is the median of the iterations' own ratios.
void searchAgainstReference(benchmark::State& state, const std::string& name,
                            const std::vector<int>& entries) {
    const Workload workload = workloadOf(entries);
    std::vector<double> library, reference, ratios;
    bool libraryFirst = true;
    for (auto _ : state) {
        long libraryChecksum = 0;
        long referenceChecksum = 0;
        double libraryTime, referenceTime;
        if (libraryFirst) {
            libraryTime = timeLibrary(workload, libraryChecksum);
            referenceTime = timeReference(workload, referenceChecksum);
        } else {
            referenceTime = timeReference(workload, referenceChecksum);
            libraryTime = timeLibrary(workload, libraryChecksum);
        }
        libraryFirst = !libraryFirst;
        if (libraryChecksum != referenceChecksum) {
            state.SkipWithError("the library and the reference found different primes");
            return;
        }
        state.SetIterationTime(libraryTime + referenceTime);
        library.push_back(libraryTime);
        reference.push_back(referenceTime);
        ratios.push_back(libraryTime / referenceTime);
    }
    const double perEntry = 1e6 / static_cast<double>(entries.size());
    const double libraryMicroseconds = bench::median(library) * perEntry;
    const double referenceMicroseconds = bench::median(reference) * perEntry;
    const double ratio = bench::median(ratios);
    state.counters["library_us"] = libraryMicroseconds;
    state.counters["reference_us"] = referenceMicroseconds;
    state.counters["ratio"] = ratio;
    bench::summarise("search " + name + ": library, reference (per entry)",
                     bench::format("%.1f us, %.1f us: ratio %.3f", libraryMicroseconds,
                                   referenceMicroseconds, ratio),
                     ratio <= 1.05 ? "goal <= 1.05: met" : "goal <= 1.05: NOT MET");
}

// The composites in this entry's gap have both factors near the square root, so the walk
// costs about 296,000 divisions, the most of any nine-digit entry.
void searchCostliestEntry(benchmark::State& state) {
    searchAgainstReference(state, "951848020", {951848020});
}
BENCHMARK(searchCostliestEntry)->UseManualTime()->Unit(benchmark::kMicrosecond);

void searchNineNines(benchmark::State& state) {
    searchAgainstReference(state, "999999999", {999999999});
}
BENCHMARK(searchNineNines)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One iteration searches the whole mix through each.
void searchRandomMix(benchmark::State& state) {
    searchAgainstReference(state, "random mix of 256", bench::randomMix());
}
BENCHMARK(searchRandomMix)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
