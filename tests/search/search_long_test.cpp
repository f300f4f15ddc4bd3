/*
 * Compares loQuarn with precomputed sieve answers across a whole range, spread over several
 * threads. The threads read one answer table that no longer changes and claim blocks from an
 * atomic counter, so the mutex is needed just for recording a mismatch. Results are examined after
 * all threads have been joined.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "search.h"
#include "sieve.h"

namespace {

struct Mismatch {
    int entry;
    int found;
    int expected;
};

// Every entry in the top million of the nine-digit range, against a segmented sieve.
// The entries are handed out in blocks to one thread per core.
TEST(SieveCrossCheck, EveryEntryInTopMillionOfNineDigits) {
    const int low = 999000000;
    const int high = 1000000000;
    const int blockSize = 1000;
    const std::vector<int> answers = highestPrimesFromSieve(low, high);

    std::atomic<int> nextBlock{low};
    std::mutex mismatchesLock;
    std::vector<Mismatch> mismatches;
    auto work = [&] {
        for (;;) {
            // fetch_add returns the value before the addition, so two threads cannot get the same
            // block: the first claims yield 999000000, then 999001000. A claim at or past high
            // ends the thread.
            int begin = nextBlock.fetch_add(blockSize);
            if (begin >= high) return;
            int end = std::min(begin + blockSize, high);
            for (int entry = begin; entry < end; ++entry) {
                int found = loQuarn(std::to_string(entry).c_str());
                int expected = answers[entry - low];
                if (found != expected) {
                    std::lock_guard<std::mutex> guard(mismatchesLock);
                    mismatches.push_back({entry, found, expected});
                }
            }
        }
    };

    // hardware_concurrency may return 0 when the number is unknown; at least one worker must run.
    unsigned threadCount = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < threadCount; ++i) threads.emplace_back(work);
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(mismatches.size(), 0u);
    // Threads record mismatches in no fixed order; sorting makes the ten reported ones the lowest.
    std::sort(mismatches.begin(), mismatches.end(),
              [](const Mismatch& a, const Mismatch& b) { return a.entry < b.entry; });
    for (std::size_t i = 0; i < mismatches.size() && i < 10; ++i) {
        ADD_FAILURE() << "loQuarn(\"" << mismatches[i].entry << "\") = " << mismatches[i].found
                      << ", sieve says " << mismatches[i].expected;
    }
}

}  // namespace
