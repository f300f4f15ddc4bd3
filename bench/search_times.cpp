// The search time of entries spread over the nine-digit range, for the plot in
// docs/performance.md: prints "entry microseconds" lines, the fastest of three runs each.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "search.h"

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    std::mt19937 engine(20261220);
    std::vector<int> entries{100000000, 951848020, 999999999};
    while (static_cast<int>(entries.size()) < count)
        entries.push_back(static_cast<int>(100000000 + engine() % 900000000));
    std::sort(entries.begin(), entries.end());
    for (int entry : entries) {
        const std::string text = std::to_string(entry);
        double fastest = 1e9;
        for (int run = 0; run < 3; ++run) {
            auto start = std::chrono::steady_clock::now();
            volatile int prime = loQuarn(text.c_str());
            (void)prime;
            std::chrono::duration<double, std::micro> took =
                std::chrono::steady_clock::now() - start;
            fastest = std::min(fastest, took.count());
        }
        std::printf("%d %.2f\n", entry, fastest);
    }
    return 0;
}
