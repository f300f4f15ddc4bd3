// Starting the measured programs and reading /proc about them.
#include "child_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace bench {

// Forks and runs the program directly, without a shell or a PATH search. A relative path is
// resolved after the change to folder. If the pipe or the fork fails, pid_ stays -1; a failed
// chdir or execv shows only as exit status 126 or 127.
ChildProcess::ChildProcess(const std::string& path, const std::vector<std::string>& arguments,
                           const std::string& folder, bool readOutput) {
    std::vector<std::string> words{path};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of words, so words must be complete before this loop and stay
    // unchanged until execv.
    for (std::string& word : words) argv.push_back(&word[0]);
    argv.push_back(nullptr);
    int pipeEnds[2] = {-1, -1};
    if (readOutput && pipe(pipeEnds) != 0) return;
    // Taken before the fork so that the cost of fork and exec counts as start-up.
    started_ = Clock::now();
    pid_ = fork();
    if (pid_ == 0) {
        // The setting survives execv, so a measured program does not outlive a benchmark that dies
        // early.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (readOutput) {
            dup2(pipeEnds[1], STDOUT_FILENO);
            close(pipeEnds[0]);
            close(pipeEnds[1]);
        }
        if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
        execv(argv[0], argv.data());
        // _exit leaves alone the stdio buffers copied from the parent, which exit would write a
        // second time.
        _exit(127);
    }
    if (readOutput) {
        // With the parent's copy of the write end closed, readLine sees end of file once the
        // child's side is closed.
        close(pipeEnds[1]);
        output_ = pipeEnds[0];
    }
}

ChildProcess::~ChildProcess() {
    // kill with -1 would signal every process it may, and a reaped pid may already belong to
    // another process.
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) close(output_);
}

bool ChildProcess::waitExit(Clock::time_point deadline, rusage& usage) {
    for (;;) {
        int status = 0;
        // wait4 both reaps the child and fills usage for it alone; usage is not filled while the
        // child still runs. Sleeping between looks means the exit can be noticed about 5 ms late.
        if (wait4(pid_, &status, WNOHANG, &usage) == pid_) {
            reaped_ = true;
            return true;
        }
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string ChildProcess::readLine(Clock::time_point deadline) {
    std::string line;
    while (output_ >= 0 && Clock::now() < deadline) {
        pollfd readable{output_, POLLIN, 0};
        // Waiting in slices of 100 ms lets the loop check the deadline while the child is silent.
        if (poll(&readable, 1, 100) <= 0) continue;
        char c = 0;
        // One byte at a time, so nothing after the newline is taken from the pipe. At end of file
        // the unfinished line is dropped.
        if (read(output_, &c, 1) != 1) break;
        if (c == '\n') return line;
        line += c;
    }
    return "";
}

long statusKilobytes(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // The colon makes the whole name match: "VmRSS" finds "VmRSS:  1234 kB", and the number
        // read from after the colon is 1234.
        if (line.rfind(field + ":", 0) != 0) continue;
        std::istringstream value(line.substr(field.size() + 1));
        long kilobytes = 0;
        value >> kilobytes;
        return kilobytes;
    }
    return 0;
}

double cpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name stands in parentheses and may itself hold spaces or a ')', so fields are
    // counted from the last one.
    std::size_t end = text.rfind(')');
    if (end == std::string::npos) return 0;
    std::istringstream fields(text.substr(end + 2));
    std::string skipped;
    for (int i = 0; i < 11; ++i) fields >> skipped;  // state to cmajflt
    double user = 0, system = 0;
    fields >> user >> system;
    // Both times are in clock ticks: 150 user and 50 system at 100 ticks a second give 2.0
    // seconds.
    return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void waitAsleep(pid_t pid) {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
    int asleep = 0;
    while (asleep < 2 && Clock::now() < deadline) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        std::size_t end = text.rfind(')');
        // Any state but 'S' starts the count again, so the two sightings must be consecutive.
        // After 30 seconds the function returns without telling that it gave up.
        asleep = end != std::string::npos && end + 2 < text.size() && text[end + 2] == 'S'
                     ? asleep + 1
                     : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int sharedLibraries(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> libraries;
    std::string line;
    while (std::getline(maps, line)) {
        const std::size_t slash = line.find('/');
        if (slash == std::string::npos) continue;
        const std::string path = line.substr(slash);
        const std::size_t name = path.rfind('/') + 1;
        // The search starts at the file name, so a directory with ".so" in its name does not
        // count.
        if (path.find(".so", name) == std::string::npos) continue;
        if (path.compare(name, 3, "ld-") == 0) continue;
        // A library is usually mapped in several segments, one line each; the set counts its path
        // once.
        libraries.insert(path);
    }
    return static_cast<int>(libraries.size());
}

}  // namespace bench
