// The program's own process on a headless sway, against clients of ours that act as
// hostile or broken ones would: selection owners that stall, trickle or offer far too
// much, readers that never read, a flood of input while a paste waits, and sockets that
// are no compositor. Each time the program must go on answering, its memory and its
// waits bounded, or say clearly why it cannot start.
#include "program_wayland.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstdio>
#include <thread>

// After gtest, whose names Xlib's macros would clash with.
#include "peer_process.h"
#include "x11_observer.h"
#include "xvfb.h"

namespace waylandprogram {
namespace {

// Resident memory bounds mean nothing under AddressSanitizer, whose shadow and quarantine
// of freed blocks are memory too.
bool memoryIsMeasurable() {
#if defined(LOQUARN_ASAN)
    return false;
#else
    return true;
#endif
}

using Peer = x11test::PeerProcess;

// The lines a peer says after its "ready", up to and with `last` (or the end of its patience).
std::vector<std::string> linesUntil(Peer& peer, const std::string& last) {
    std::vector<std::string> lines;
    std::string line;
    while ((lines.empty() || lines.back() != last) && peer.nextLine(line)) lines.push_back(line);
    return lines;
}

class HostilePeersOnSway : public ProgramOnSway {
  protected:
    // One of the test clients in tests/wayland, run against the compositor until the test
    // ends; it is there once it has said "ready".
    std::unique_ptr<Peer> startPeer(const std::vector<std::string>& arguments) {
        std::vector<std::string> command{LOQUARN_SELECTION_PEER};
        command.insert(command.end(), arguments.begin(), arguments.end());
        std::vector<std::string> settings{"DISPLAY"};  // a client of the compositor only
        for (const std::string& setting : sway_.clientSettings()) settings.push_back(setting);
        auto peer = std::make_unique<Peer>(command, settings);
        std::string first;
        EXPECT_TRUE(peer->nextLine(first) && first == "ready")
            << "the selection peer did not start";
        return peer;
    }

    // The program still does its job: 100 typed into the field gives 97, drawn.
    void expectAnswers(const char* step) {
        ASSERT_TRUE(program_->running())
            << step << ": the program ended; " << program_->errorOutput();
        click(edit_, 5, 5);
        keys("-M ctrl a -m ctrl -k BackSpace 100");
        headless_.key('A', platform::ControlKey);
        headless_.key(VK_BACK);
        headless_.type("100");
        click(submit_, 40, 10);
        expectSameWindow(main_window_.place, main_, step);
    }

    // Under AddressSanitizer the rest of the test has run; only the bound is left out.
    void expectPeakResidentBelow(long kib, const char* what) {
        if (!memoryIsMeasurable())
            GTEST_SKIP() << "resident memory is not measurable under AddressSanitizer";
        const long peak = program_->peakResidentKiB();
        ASSERT_GT(peak, 0);
        EXPECT_LT(peak, kib) << what << ": peak resident memory " << peak << " KiB";
    }
};

struct HostileOwner {
    const char* name;
    const char* type;  // the only type it offers
    const char* how;   // how it answers (see selection_peer.cpp)
    platform::Selection which;
    const char* pasted;  // what the field gets; nullptr when the paste gives up
    bool boundMemory;
};

void PrintTo(const HostileOwner& owner, std::ostream* out) {
    *out << owner.name;
}

class HostileOwners : public HostilePeersOnSway,
                      public ::testing::WithParamInterface<HostileOwner> {};

// A paste from the owner, then a key: whatever the owner does, the key lands once the
// paste is over, after what the paste put in the field, if anything.
TEST_P(HostileOwners, LeaveThePasteBoundedAndTheFieldSound) {
    const HostileOwner& owner = GetParam();
    const bool primary = owner.which == platform::Selection::Primary;
    std::vector<std::string> arguments{"own"};
    if (primary) arguments.push_back("--primary");
    arguments.push_back(owner.type);
    arguments.push_back(owner.how);
    const std::unique_ptr<Peer> peer = startPeer(arguments);

    click(edit_, 5, 5);
    keys("3");
    headless_.type("3");
    if (owner.pasted)
        headless_.onGui([&] { headless_.display().setSelectionText(owner.which, owner.pasted); });
    if (primary) {
        click(edit_, 5, 5, 2);
    } else {
        keys("-M ctrl v -m ctrl");
        headless_.key('V', platform::ControlKey);
    }
    keys("1");
    headless_.type("1");
    expectSameWindow(main_window_.place, main_, "after the paste");
    ASSERT_TRUE(program_->running()) << program_->errorOutput();
    if (owner.boundMemory) expectPeakResidentBelow(30 * 1024, owner.name);
}

INSTANTIATE_TEST_SUITE_P(
    Owners, HostileOwners,
    ::testing::Values(HostileOwner{"StalledClipboard", "text/plain;charset=utf-8", "stall",
                                   platform::Selection::Clipboard, nullptr, false},
                      HostileOwner{"StalledPrimary", "text/plain;charset=utf-8", "stall",
                                   platform::Selection::Primary, nullptr, false},
                      HostileOwner{"Trickling", "text/plain;charset=utf-8",
                                   "trickle:1234567890:800", platform::Selection::Clipboard,
                                   nullptr, false},
                      HostileOwner{"Endless", "text/plain;charset=utf-8", "endless",
                                   platform::Selection::Clipboard, "77777777777", true},
                      HostileOwner{"HundredMegabytes", "UTF8_STRING", "size:100000000",
                                   platform::Selection::Clipboard, "77777777777", true},
                      HostileOwner{"CapitalCharset", "text/plain;charset=UTF-8", "text:42",
                                   platform::Selection::Clipboard, "42", false},
                      HostileOwner{"QuotedCharsetInMixedCase", "Text/Plain; Charset=\"Utf-8\"",
                                   "text:56", platform::Selection::Primary, "56", false}),
    [](const ::testing::TestParamInfo<HostileOwner>& info) {
        return std::string(info.param.name);
    });

// While a paste waits on an owner that never answers, the pointer moves over the window
// a thousand times in a second and keyboards come and go: the compositor's events are read all
// along, so it keeps the program, and the paste still gives up.
TEST_F(HostilePeersOnSway, InputFloodingAStalledPasteDoesNotLoseTheCompositor) {
    std::unique_ptr<Peer> peer = startPeer({"own", "text/plain;charset=utf-8", "stall"});
    click(edit_, 5, 5);
    keys("3 -M ctrl v -m ctrl");
    headless_.type("3");
    const platform::Rect field = headless_.clientArea(edit_);
    const int left = main_window_.place.left + field.left;
    const int top = main_window_.place.top + field.top;
    ASSERT_EQ(sway_.run(std::string("timeout 60 ") + LOQUARN_INPUT_FLOOD + " 1000 100 " +
                        std::to_string(left) + " " + std::to_string(top) + " " +
                        std::to_string(field.width()) + " " + std::to_string(field.height())),
              0);
    ASSERT_EQ(sway_.run("timeout 10 swaymsg -q 'seat seat0 cursor set 1279 799'"), 0);
    pointerParked(mainSurface_);
    // The owner goes, closing its pipe: a paste still waiting would end now, and a program
    // the compositor dropped meanwhile would learn it.
    peer.reset();
    keys("1");
    headless_.type("1");
    expectSameWindow(main_window_.place, main_, "after the flood");
    ASSERT_TRUE(program_->running()) << program_->errorOutput();
    expectAnswers("after the flood");
}

// Ctrl+V held for three seconds against an owner that never answers: its repeats do not
// ask the owner again, which would make each of them wait anew. The owner hears of
// nothing more until another program takes the clipboard; then the next paste asks that
// one.
TEST_F(HostilePeersOnSway, AnOwnerThatDidNotAnswerIsNotAskedAgainUntilItHasNewText) {
    const std::unique_ptr<Peer> stalled = startPeer({"own", "text/plain;charset=utf-8", "stall"});
    click(edit_, 5, 5);
    keys("3 -M ctrl -P v -s 3000 -p v -m ctrl 1");
    headless_.type("31");
    expectSameWindow(main_window_.place, main_, "after the held paste");

    const std::unique_ptr<Peer> owner = startPeer({"own", "text/plain;charset=utf-8", "text:5"});
    EXPECT_EQ(linesUntil(*stalled, "cancelled"), (std::vector<std::string>{"asked", "cancelled"}));
    keys("-M ctrl v -m ctrl");
    headless_.type("5");
    expectSameWindow(main_window_.place, main_, "pasted from the new owner");
}

// The program owns the clipboard; a reader asks for it twenty times through pipes it has
// filled and never reads. Typing still lands, and other readers are still served.
TEST_F(HostilePeersOnSway, AReaderThatNeverReadsHoldsNothingUp) {
    typeAndCopy("97");
    ASSERT_EQ(pasted("text/plain;charset=utf-8"), "97");
    const std::unique_ptr<Peer> reader = startPeer({"hold-pipes", "20"});
    keys("-k End 1");
    headless_.key(VK_END);
    headless_.type("1");
    expectSameWindow(main_window_.place, main_, "typed");
    EXPECT_EQ(pasted("text/plain;charset=utf-8"), "97");
    ASSERT_TRUE(program_->running()) << program_->errorOutput();
}

// A Unix socket where WAYLAND_DISPLAY points that takes connections and then either says
// nothing or says what is not Wayland.
class FalseCompositor {
  public:
    FalseCompositor(const std::string& directory, const std::string& name, bool junk)
        : junk_(junk) {
        listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s/%s", directory.c_str(),
                      name.c_str());
        path_ = address.sun_path;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener_, 8) != 0)
            return;
        if (pipe2(stop_, O_CLOEXEC) != 0) return;
        thread_ = std::thread([this] { serve(); });
    }
    FalseCompositor(const FalseCompositor&) = delete;
    FalseCompositor& operator=(const FalseCompositor&) = delete;
    ~FalseCompositor() {
        if (thread_.joinable()) {
            const char stop = 's';
            (void)!write(stop_[1], &stop, 1);
            thread_.join();
        }
        for (int fd : {listener_, stop_[0], stop_[1]})
            if (fd >= 0) close(fd);
        for (int client : clients_) close(client);
        unlink(path_.c_str());
    }
    bool listening() const { return thread_.joinable(); }

  private:
    void serve() {
        const std::string junk = "HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n";
        for (;;) {
            pollfd fds[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            poll(fds, 2, -1);
            if (fds[1].revents) return;
            const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            clients_.push_back(client);
            if (junk_)
                for (int i = 0; i < 8; ++i)
                    (void)!send(client, junk.data(), junk.size(), MSG_NOSIGNAL);
        }
    }

    bool junk_;
    int listener_ = -1;
    int stop_[2] = {-1, -1};
    std::string path_;
    std::vector<int> clients_;
    std::thread thread_;
};

struct FalseStart {
    const char* name;
    bool junk;
    bool x11;          // an X server answers on DISPLAY
    bool onlyWayland;  // LOQUARN_BACKEND=wayland
};

void PrintTo(const FalseStart& start, std::ostream* out) {
    *out << start.name;
}

class FalseCompositors : public ::testing::TestWithParam<FalseStart> {};

// The compositor that is none is named on standard error; then X11 takes over when it
// may and answers, and otherwise the program ends with 1.
TEST_P(FalseCompositors, AreNamedThenLeftForX11OrAnExit) {
    const FalseStart& start = GetParam();
    char directory[] = "/tmp/loquarn-false-wayland-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    {
        const FalseCompositor compositor(directory, "wayland-silent", start.junk);
        ASSERT_TRUE(compositor.listening());
        x11test::Xvfb server;
        std::string error;
        if (start.x11) {
            ASSERT_TRUE(server.start(error)) << error;
        }
        std::vector<std::string> settings{std::string("XDG_RUNTIME_DIR=") + directory,
                                          "WAYLAND_DISPLAY=wayland-silent"};
        if (start.onlyWayland) settings.push_back("LOQUARN_BACKEND=wayland");
        x11test::ProgramProcess program(LOQUARN_PROGRAM, LOQUARN_RESOURCE_DIR,
                                        start.x11 ? server.display() : "",
                                        x11test::ProgramProcess::Options{settings});
        if (start.x11 && !start.onlyWayland) {
            Display* observer = x11test::openObserver(server.display());
            ASSERT_TRUE(observer);
            const Window window = x11test::waitForWindowOf(
                observer, program.pid(), [](Window) { return true; }, patience * 2);
            x11test::closeObserver(observer);
            EXPECT_NE(window, 0u) << "no X11 window came; " << program.errorOutput();
        } else {
            expectExit(program, 1);
        }
        const std::string message = program.errorOutput();
        EXPECT_NE(message.find("\"wayland-silent\""), std::string::npos) << message;
    }
    rmdir(directory);
}

INSTANTIATE_TEST_SUITE_P(Sockets, FalseCompositors,
                         ::testing::Values(FalseStart{"SilentWithX11", false, true, false},
                                           FalseStart{"JunkWithX11", true, true, false},
                                           FalseStart{"SilentWithoutX11", false, false, false},
                                           FalseStart{"JunkWhenOnlyWaylandMay", true, true, true}),
                         [](const ::testing::TestParamInfo<FalseStart>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace waylandprogram
