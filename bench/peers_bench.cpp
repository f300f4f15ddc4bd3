// The same search workloads through other programs, for the record: PARI/GP's precprime,
// and GNU factor walking down from each entry to its prime. Each runs as its own process
// and repeats the workload; the cost of starting it is measured and taken off.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench.h"
#include "search.h"

namespace bench {

namespace {

struct PeerWorkload {
    std::string name;
    std::vector<int> entries;
    std::vector<int> primes;  // the library's answers
    int repeats;
};

std::vector<PeerWorkload> peerWorkloads() {
    std::vector<PeerWorkload> workloads = {
        {"951848020", {951848020}, {}, 20000},
        {"999999999", {999999999}, {}, 20000},
        {"random mix of 256", randomMix(), {}, 100},
    };
    for (PeerWorkload& workload : workloads)
        for (int entry : workload.entries)
            workload.primes.push_back(loQuarn(std::to_string(entry).c_str()));
    return workloads;
}

bool installed(const char* program) {
    std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::string temporaryFile(const std::string& text) {
    char path[] = "/tmp/loquarn-bench-XXXXXX";
    int descriptor = mkstemp(path);
    if (descriptor < 0) return "";
    close(descriptor);
    std::ofstream(path) << text;
    return path;
}

// The median wall time of a shell command, run a few times.
double timeCommand(const std::string& command) {
    std::vector<double> times;
    for (int run = 0; run < 5; ++run) {
        Clock::time_point start = Clock::now();
        if (std::system(command.c_str()) != 0) return -1;
        times.push_back(secondsBetween(start, Clock::now()));
    }
    return median(times);
}

// precprime timed inside gp with its own clock (milliseconds), so gp's start costs nothing.
void measurePari(const std::vector<PeerWorkload>& workloads) {
    if (!installed("gp")) {
        std::printf("  PARI/GP precprime: skipped, gp is not installed (Debian: pari-gp)\n");
        summarise("peer PARI/GP precprime", "skipped: gp is not installed");
        return;
    }
    std::ostringstream script;
    for (const PeerWorkload& workload : workloads) {
        script << "v=[";
        for (std::size_t i = 0; i < workload.entries.size(); ++i)
            script << (i > 0 ? "," : "") << workload.entries[i];
        script << "]; s=vecsum(apply(precprime,v)); t=getabstime(); for(r=1," << workload.repeats
               << ",for(i=1,#v,precprime(v[i]))); print(getabstime()-t,\" \",s);\n";
    }
    script << "quit\n";
    std::string path = temporaryFile(script.str());
    FILE* output = popen(("gp -q -f --default parisize=8000000 " + path).c_str(), "r");
    for (const PeerWorkload& workload : workloads) {
        double milliseconds = -1;
        long long sum = -1;
        if (output == nullptr || std::fscanf(output, "%lf %lld", &milliseconds, &sum) != 2) {
            std::printf("  PARI/GP precprime %s: gp gave no figure\n", workload.name.c_str());
            continue;
        }
        long long expected = 0;
        for (int prime : workload.primes) expected += prime;
        const double perEntry =
            milliseconds * 1e3 / workload.repeats / static_cast<double>(workload.entries.size());
        std::string agreement = sum == expected ? "same primes" : "DIFFERENT primes";
        std::printf("  PARI/GP precprime   %-18s %10.2f us per entry (%s)\n", workload.name.c_str(),
                    perEntry, agreement.c_str());
        summarise("peer PARI/GP precprime " + workload.name, format("%.2f us per entry", perEntry),
                  agreement);
    }
    if (output != nullptr) pclose(output);
    std::remove(path.c_str());
}

// factor is given every number of each walk, from the entry down to its prime: the numbers
// a walk that stops at the first one with a single factor would give it.
void measureFactor(const std::vector<PeerWorkload>& workloads) {
    if (!installed("factor")) {
        std::printf("  GNU factor: skipped, factor is not installed (Debian: coreutils)\n");
        summarise("peer GNU factor walking down", "skipped: factor is not installed");
        return;
    }
    const std::string empty = temporaryFile("");
    const double start = timeCommand("factor < " + empty + " > /dev/null");
    std::remove(empty.c_str());
    for (const PeerWorkload& workload : workloads) {
        std::ostringstream walks;
        const int repeats = workload.repeats / 100 > 0 ? workload.repeats / 100 : 1;
        for (int r = 0; r < repeats; ++r)
            for (std::size_t i = 0; i < workload.entries.size(); ++i)
                for (int n = workload.entries[i]; n >= workload.primes[i]; --n) walks << n << '\n';
        const std::string path = temporaryFile(walks.str());
        const double seconds = timeCommand("factor < " + path + " > /dev/null");
        std::remove(path.c_str());
        const double perEntry =
            (seconds - start) * 1e6 / repeats / static_cast<double>(workload.entries.size());
        std::printf("  GNU factor walking  %-18s %10.2f us per entry\n", workload.name.c_str(),
                    perEntry);
        summarise("peer GNU factor walking down " + workload.name,
                  format("%.2f us per entry", perEntry));
    }
}

}  // namespace

void measurePeers() {
    std::printf("\nPeers, for the record: the same entries through other programs\n");
    const std::vector<PeerWorkload> workloads = peerWorkloads();
    measurePari(workloads);
    measureFactor(workloads);
}

}  // namespace bench
