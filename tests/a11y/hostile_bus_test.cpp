// The program beside accessibility buses that never answer: one that accepts connections and
// says nothing (a stopped bus daemon), named in the environment or by the root window, and a
// session bus whose owner of org.a11y.Bus takes the question for the address and never
// replies. The window answers at once all the same, the close box included, and the program
// names the bus once on standard error.
#include <sys/socket.h>
#include <sys/un.h>

#include <cstdio>

#include "peer_process.h"
#include "program_x11.h"

namespace {

// A Unix socket that takes connections into its queue and never reads a byte of them.
class SilentSocket {
  public:
    explicit SilentSocket(const std::string& path) : path_(path) {
        socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        if (bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(socket_, 16) != 0)
            path_.clear();
    }
    ~SilentSocket() { close(socket_); }
    std::string address() const { return path_.empty() ? "" : "unix:path=" + path_; }

  private:
    std::string path_;
    int socket_ = -1;
};

enum class Peer { SilentBusInEnvironment, SilentBusOnRootWindow, MuteLauncher };

struct Case {
    const char* name;
    Peer peer;
    const char* said;  // what the program names on standard error
};

void PrintTo(const Case& tried, std::ostream* out) {
    *out << tried.name;
}

const Case cases[] = {
    {"SilentBusInEnvironment", Peer::SilentBusInEnvironment, "does not answer"},
    {"SilentBusOnRootWindow", Peer::SilentBusOnRootWindow, "does not answer"},
    {"MuteLauncher", Peer::MuteLauncher, "the owner of org.a11y.Bus on the session bus"},
};

class ProgramBesideMuteBus : public x11program::ProgramOnX11,
                             public ::testing::WithParamInterface<Case> {
  protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.path().empty());
        switch (GetParam().peer) {
            case Peer::SilentBusInEnvironment:
                environment_.push_back("AT_SPI_BUS_ADDRESS=" + silent_.address());
                break;
            case Peer::SilentBusOnRootWindow:
                ASSERT_NO_FATAL_FAILURE(publishOnRootWindow(silent_.address().c_str()));
                break;
            case Peer::MuteLauncher:
                ASSERT_NO_FATAL_FAILURE(startMuteLauncher());
                break;
        }
        ASSERT_FALSE(silent_.address().empty());
        x11program::ProgramOnX11::SetUp();
    }
    void TearDown() override {
        x11program::ProgramOnX11::TearDown();
        if (GetParam().peer == Peer::SilentBusOnRootWindow) publishOnRootWindow(nullptr);
    }

    std::vector<std::string> programSettings() const override {
        std::vector<std::string> settings = ProgramOnX11::programSettings();
        settings.insert(settings.end(), environment_.begin(), environment_.end());
        // Nothing of the machine's own buses: only the peer under test.
        for (const std::string& unset : std::vector<std::string>
             {"NO_AT_BRIDGE=0", "AT_SPI_BUS_ADDRESS=", "XDG_RUNTIME_DIR=" + folder_.path(),
              "DBUS_SESSION_BUS_ADDRESS=unix:path=" + folder_.path() + "/no-bus"}) {
            const std::string name = unset.substr(0, unset.find('=') + 1);
            if (std::none_of(settings.begin(), settings.end(), [&](const std::string& setting) {
                    return setting.rfind(name, 0) == 0;
                }))
                settings.push_back(unset);
        }
        return settings;
    }

    // Sets or removes the root window's AT_SPI_BUS, where a desktop publishes the address.
    void publishOnRootWindow(const char* address) {
        Display* display = XOpenDisplay(server_->display().c_str());
        ASSERT_NE(display, nullptr);
        const Atom property = XInternAtom(display, "AT_SPI_BUS", False);
        if (address != nullptr)
            XChangeProperty(display, DefaultRootWindow(display), property, XA_STRING, 8,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(address),
                            static_cast<int>(std::strlen(address)));
        else
            XDeleteProperty(display, DefaultRootWindow(display), property);
        XCloseDisplay(display);
    }

    void startMuteLauncher() {
        session_ = std::make_unique<x11test::PrivateBus>(folder_.path() + "/session");
        ASSERT_FALSE(session_->address().empty()) << "the session bus did not start";
        owner_ = std::make_unique<x11test::PeerProcess>(std::vector<std::string>{
            "/usr/bin/python3", LOQUARN_MUTE_OWNER, session_->address()});
        ASSERT_TRUE(owner_->says("owned")) << "the mute owner did not take org.a11y.Bus";
        environment_.push_back("DBUS_SESSION_BUS_ADDRESS=" + session_->address());
    }

    x11test::TemporaryFolder folder_;
    SilentSocket silent_{folder_.path() + "/silent"};
    std::unique_ptr<x11test::PrivateBus> session_;
    std::unique_ptr<x11test::PeerProcess> owner_;
    std::vector<std::string> environment_;
};

TEST_P(ProgramBesideMuteBus, AnswersAtOnceAndNamesTheBusOnce) {
    // The bus is looked for once the first frame is out: the window must answer from then on.
    ASSERT_NO_FATAL_FAILURE(submitNumber("100"));
    const std::string errors = program_->waitErrorLine(x11program::patience);
    EXPECT_EQ(errors.rfind("loQuarn: no accessibility: ", 0), 0u) << errors;
    EXPECT_NE(errors.find(GetParam().said), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    if (owner_) {
        // A screen reader turning org.a11y.Status on has the program ask for the address again.
        ASSERT_TRUE(owner_->says("asked 1"));
        owner_->signal(SIGUSR1);
        EXPECT_TRUE(owner_->says("asked 2"));
    }
    x11test::sendDeleteWindow(observer_, window_);
    expectExitCodeZero();
}

INSTANTIATE_TEST_SUITE_P(Peers, ProgramBesideMuteBus, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
