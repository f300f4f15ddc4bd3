// The program's own process without a usable display or font: it must say why on standard
// error and end with a non-zero status at once, never wait for a display that will not come.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A bound against hanging only: nothing here measures speed.
constexpr auto patience = std::chrono::seconds(15);

struct Outcome {
    bool ended = false;
    int status = 0;
    std::string errors;
};

// Runs the program with the environment this process has, changed by `set` and `unset`,
// and with at most `descriptors` open files when that is not 0, and collects its standard
// error until it ends or `patience` runs out.
Outcome runProgram(const std::vector<std::string>& set, const std::vector<std::string>& unset,
                   rlim_t descriptors = 0) {
    int errors[2];
    if (pipe(errors) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(errors[1], STDERR_FILENO);
        close(errors[0]);
        close(errors[1]);
        for (const std::string& name : unset) unsetenv(name.c_str());
        for (const std::string& variable : set) {
            const size_t equals = variable.find('=');
            setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
        }
        if (chdir(LOQUARN_RESOURCE_DIR) != 0) _exit(126);
        if (descriptors != 0) {
            // Only standard input, output and error count against the limit, as from a shell.
            close_range(3, ~0u, 0);
            const rlimit limit{descriptors, descriptors};
            setrlimit(RLIMIT_NOFILE, &limit);
        }
        execl(LOQUARN_PROGRAM, LOQUARN_PROGRAM, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(errors[1]);
    Outcome outcome;
    const auto deadline = Clock::now() + patience;
    for (;;) {
        pollfd readable{errors[0], POLLIN, 0};
        if (poll(&readable, 1, 20) > 0) {
            char buffer[512];
            const ssize_t got = read(errors[0], buffer, sizeof buffer);
            if (got > 0) outcome.errors.append(buffer, static_cast<size_t>(got));
        }
        if (waitpid(child, &outcome.status, WNOHANG) == child) {
            outcome.ended = true;
            break;
        }
        if (Clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            break;
        }
    }
    char buffer[512];
    ssize_t got = 0;
    while ((got = read(errors[0], buffer, sizeof buffer)) > 0)
        outcome.errors.append(buffer, static_cast<size_t>(got));
    close(errors[0]);
    return outcome;
}

// An X server that lets in only clients with its cookie, which the program does not have.
class GuardedServer {
  public:
    GuardedServer() {
        char pattern[] = "/tmp/loquarn-auth-XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd < 0) return;
        close(fd);
        authority_ = pattern;
        writeAuthority();
        int number[2];
        if (pipe(number) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            close(number[0]);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
            const std::string fd = std::to_string(number[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-auth", authority_.c_str(),
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(number[1]);
        // The server writes its display number once it listens.
        std::string digits;
        for (;;) {
            pollfd readable{number[0], POLLIN, 0};
            char c = 0;
            if (poll(&readable, 1, 20000) <= 0 || read(number[0], &c, 1) != 1) break;
            if (c == '\n') {
                display_ = ":" + digits;
                break;
            }
            digits += c;
        }
        close(number[0]);
    }
    ~GuardedServer() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (!authority_.empty()) unlink(authority_.c_str());
    }
    GuardedServer(const GuardedServer&) = delete;
    GuardedServer& operator=(const GuardedServer&) = delete;

    // ":N" once the server runs, else empty.
    const std::string& display() const { return display_; }

  private:
    // One MIT-MAGIC-COOKIE-1 entry in the Xauthority format; the server takes every
    // entry of its file, whatever display it names.
    void writeAuthority() {
        std::string entry;
        auto field = [&entry](const std::string& value) {
            entry += static_cast<char>(value.size() >> 8);
            entry += static_cast<char>(value.size() & 0xFF);
            entry += value;
        };
        entry += '\x01';  // FamilyLocal, 256, big-endian
        entry += '\x00';
        char host[256] = {};
        gethostname(host, sizeof host - 1);
        field(host);
        field("0");
        field("MIT-MAGIC-COOKIE-1");
        field(std::string("\x5e\x13\xa7\x02\x9c\x44\x81\xf0\x3b\x6d\x2e\x90\x17\xc8\x55\x0a", 16));
        std::ofstream(authority_, std::ios::binary) << entry;
    }

    pid_t pid_ = -1;
    std::string authority_;
    std::string display_;
};

// A socket where X clients look for a display, that takes their connections and then
// says nothing, or answers as a web server would and hangs up or keeps still. It takes the
// first display number no server holds, as X servers choose theirs: the abstract socket
// name is the claim, so no two servers can hold one number.
class FalseXServer {
  public:
    enum class Answer { Nothing, JunkThenHangUp, JunkThenNothing };

    explicit FalseXServer(Answer answer) : answer_(answer) {
        for (int number = 100; number < 1000 && display_.empty(); ++number) {
            const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (listener < 0) return;
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
            std::memcpy(address.sun_path + 1, name.data(), name.size());
            const socklen_t length =
                static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
            if (bind(listener, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                listen(listener, 8) == 0) {
                listener_ = listener;
                display_ = ":" + std::to_string(number);
            } else {
                close(listener);
            }
        }
        if (listener_ >= 0 && pipe2(stop_, O_CLOEXEC) == 0)
            thread_ = std::thread([this] { serve(); });
    }
    FalseXServer(const FalseXServer&) = delete;
    FalseXServer& operator=(const FalseXServer&) = delete;
    ~FalseXServer() {
        if (thread_.joinable()) {
            const char stop = 's';
            (void)!write(stop_[1], &stop, 1);
            thread_.join();
        }
        for (int fd : {listener_, stop_[0], stop_[1]})
            if (fd >= 0) close(fd);
        for (int client : clients_) close(client);
    }

    // ":N" once it listens, else empty.
    const std::string& display() const { return display_; }

  private:
    void serve() {
        const std::string junk = "HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n";
        for (;;) {
            pollfd fds[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            poll(fds, 2, -1);
            if (fds[1].revents) return;
            const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            if (answer_ != Answer::Nothing)
                (void)!send(client, junk.data(), junk.size(), MSG_NOSIGNAL);
            if (answer_ == Answer::JunkThenHangUp)
                close(client);
            else
                clients_.push_back(client);
        }
    }

    Answer answer_;
    int listener_ = -1;
    int stop_[2] = {-1, -1};
    std::string display_;
    std::vector<int> clients_;
    std::thread thread_;
};

void expectClearFailure(const Outcome& outcome, const std::string& says) {
    ASSERT_TRUE(outcome.ended) << "the program still runs without a display";
    ASSERT_TRUE(WIFEXITED(outcome.status)) << outcome.errors;
    EXPECT_NE(WEXITSTATUS(outcome.status), 0);
    EXPECT_NE(outcome.errors.find("loQuarn: "), std::string::npos) << outcome.errors;
    EXPECT_NE(outcome.errors.find(says), std::string::npos) << outcome.errors;
    // Under the sanitizers, ending this way must still be clean.
    EXPECT_EQ(outcome.errors.find("Sanitizer"), std::string::npos) << outcome.errors;
    EXPECT_EQ(outcome.errors.find("runtime error"), std::string::npos) << outcome.errors;
}

// Without any display the program names each it tried, and why each failed.
TEST(ProgramWithoutADisplay, NamesTheWaylandAndTheXDisplayItTried) {
    struct Case {
        std::vector<std::string> set;
        std::vector<std::string> unset;
        std::string says;
    };
    const Case cases[] = {
        {{},
         {"DISPLAY", "WAYLAND_DISPLAY", "LOQUARN_BACKEND"},
         "no display could be opened. Wayland: WAYLAND_DISPLAY is not set. "
         "X11: cannot open display: DISPLAY is not set."},
        {{"DISPLAY="},
         {"WAYLAND_DISPLAY", "LOQUARN_BACKEND"},
         "X11: cannot open display: DISPLAY is not set."},
        {{"WAYLAND_DISPLAY=loquarn-no-such-compositor", "DISPLAY=:65000"},
         {"LOQUARN_BACKEND"},
         "no display could be opened. Wayland: cannot connect to the Wayland compositor "
         "\"loquarn-no-such-compositor\". X11: cannot open display \":65000\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        expectClearFailure(runProgram(c.set, c.unset), c.says);
    }
}

TEST(ProgramWithoutADisplay, ServerRefusesTheConnection) {
    GuardedServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start (is the xvfb package installed?)";
    expectClearFailure(runProgram({"DISPLAY=" + server.display(), "XAUTHORITY=/nonexistent"},
                                  {"WAYLAND_DISPLAY", "LOQUARN_BACKEND"}),
                       "cannot open display \"" + server.display() + "\"");
}

// A socket that never speaks, or never says enough, gets a bounded wait; one that hangs up
// on junk is named at once. Junk as the greeting's reply reads as a long reply to come.
TEST(ProgramWithoutADisplay, NamesAnXSocketThatSaysNothingOrNoX) {
    using Answer = FalseXServer::Answer;
    struct Case {
        Answer answer;
        const char* backend;
        const char* says;
    };
    for (const Case c : {Case{Answer::Nothing, "", "did not answer within 5 seconds"},
                         Case{Answer::JunkThenNothing, "x11", "did not answer within 5 seconds"},
                         Case{Answer::JunkThenHangUp, "", "cannot open display"},
                         Case{Answer::JunkThenHangUp, "x11", "cannot open display"}}) {
        SCOPED_TRACE(c.says);
        const FalseXServer server(c.answer);
        ASSERT_FALSE(server.display().empty()) << "no display number was free";
        const Outcome outcome =
            runProgram({"DISPLAY=" + server.display(), std::string("LOQUARN_BACKEND=") + c.backend},
                       {"WAYLAND_DISPLAY"});
        expectClearFailure(outcome, c.says);
        EXPECT_NE(outcome.errors.find("\"" + server.display() + "\""), std::string::npos)
            << outcome.errors;
        EXPECT_EQ(WEXITSTATUS(outcome.status), 1);
    }
}

// An unknown backend is named, and the display chosen as without one: here none opens.
TEST(ProgramWithoutADisplay, UnknownBackend) {
    const Outcome outcome = runProgram({"LOQUARN_BACKEND=quartz"}, {"DISPLAY", "WAYLAND_DISPLAY"});
    expectClearFailure(outcome, "no display could be opened");
    EXPECT_NE(outcome.errors.find("LOQUARN_BACKEND=quartz is not"), std::string::npos)
        << outcome.errors;
}

TEST(ProgramWithoutAFont, SaysSoAndEndsWithOne) {
    // A machine whose fontconfig knows no font at all.
    const std::string folder = testing::TempDir() + "loquarn-no-fonts";
    const std::string config = folder + ".conf";
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" << folder
                          << "</cachedir></fontconfig>\n";
    const Outcome outcome =
        runProgram({"LOQUARN_BACKEND=headless", "FONTCONFIG_FILE=" + config}, {});
    expectClearFailure(outcome, "fontconfig found neither DejaVu Sans");
    EXPECT_EQ(WEXITSTATUS(outcome.status), 1);
}

// With four descriptors (standard input, output and error, and one) fontconfig cannot
// read its folders: the program says what it ran out of, not that a font is missing.
TEST(ProgramWithoutAFont, SaysWhenItRanOutOfFileDescriptors) {
#if defined(LOQUARN_ASAN)
    GTEST_SKIP() << "the sanitizers' runtime opens descriptors of its own to check memory, and "
                    "takes its checks for failures without them";
#endif
    const Outcome outcome = runProgram({"LOQUARN_BACKEND=headless"}, {}, 4);
    expectClearFailure(outcome, "ran out of file descriptors");
    EXPECT_EQ(WEXITSTATUS(outcome.status), 1);
    EXPECT_EQ(outcome.errors.find("install"), std::string::npos) << outcome.errors;
}

}  // namespace
