// The watch for the accessibility bus, on a thread of its own. It asks the session bus with a
// short exchange on its socket (bus_socket.h), so that a desktop whose session bus has no
// accessibility bus loads none of GLib, ATK or D-Bus; it looks for the name, never starts it.
#include "accessibility_bus.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <thread>

#include "bus_socket.h"

namespace platform {
namespace a11y {

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Bounds on a peer that does not answer. The session bus daemon answers at once when it
// answers at all; the owner of org.a11y.Bus and the accessibility bus get a little longer.
constexpr milliseconds sessionPatience{500};
constexpr milliseconds busPatience{2000};

constexpr char launcher[] = "org.a11y.Bus";

std::string text(const char* value) {
    return value != nullptr ? value : "";
}

class Watch final : public AccessibilityBusWatch {
  public:
    Watch(std::string fixedAddress, std::string sessionAddress, std::string displayAddress)
        : fixed_(std::move(fixedAddress)),
          sessionAddress_(std::move(sessionAddress)),
          display_(std::move(displayAddress)) {
        if (pipe2(toProgram_, O_CLOEXEC | O_NONBLOCK) != 0 ||
            pipe2(toWatch_, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        std::thread([this] { run(); }).detach();
    }

    int descriptor() const override { return toProgram_[0]; }

    std::vector<BusNews> news() override {
        drain(toProgram_[0]);
        std::lock_guard<std::mutex> hold(lock_);
        return std::move(news_);
    }

    void connect(std::function<bool(std::string&)> work) override {
        {
            std::lock_guard<std::mutex> hold(lock_);
            work_ = std::move(work);
        }
        nudge();
    }

    void displayAddressChanged(const std::string& address) override {
        {
            std::lock_guard<std::mutex> hold(lock_);
            display_ = address;
        }
        nudge();
    }

  private:
    void nudge() { (void)!write(toWatch_[1], "", 1); }

    void tell(BusNews::Kind kind, const std::string& address, const std::string& message) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            news_.push_back(BusNews{kind, address, message});
        }
        (void)!write(toProgram_[1], "", 1);
    }

    std::string displayAddress() {
        std::lock_guard<std::mutex> hold(lock_);
        return display_;
    }

    // The work handed over by connect, taken once.
    std::function<bool(std::string&)> takeWork() {
        std::lock_guard<std::mutex> hold(lock_);
        return std::move(work_);
    }

    void run() {
        if (fixed_.empty() && session_.open(sessionAddress_, steady_clock::now() + sessionPatience)) {
            listen(std::string("type='signal',sender='org.freedesktop.DBus',"
                               "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='") +
                   launcher + "'");
            // A screen reader turning org.a11y.Status on, as Qt watches for.
            listen("type='signal',interface='org.freedesktop.DBus.Properties',"
                   "member='PropertiesChanged',path='/org/a11y/bus',arg0='org.a11y.Status'");
        }
        for (;;) {
            std::string failure;
            const std::string address = findAddress(failure);
            if (!address.empty()) {
                BusSocket bus;
                if (bus.open(address, steady_clock::now() + busPatience)) {
                    tell(BusNews::Kind::Up, address, {});
                    serve(bus, address);
                    tell(BusNews::Kind::Down, address, {});
                    continue;
                }
                failure = "the accessibility bus at " + address + " does not answer";
            }
            if (!failure.empty()) tell(BusNews::Kind::Failed, {}, failure);
            awaitChange();
        }
    }

    // The address of the bus as toolkits look for it, in their order; empty, with a
    // reason in `failure` when a peer failed, when there is none.
    std::string findAddress(std::string& failure) {
        if (!fixed_.empty()) return fixed_;
        std::string address = displayAddress();
        if (!address.empty() || !usable(session_)) return address;
        BusMessage reply;
        const uint32_t owner = session_.call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                             "org.freedesktop.DBus", "NameHasOwner", {launcher});
        if (owner == 0 || !session_.answer(owner, reply, steady_clock::now() + sessionPatience))
            return {};
        if (reply.type != BusMessage::Reply || reply.numbers.empty() || reply.numbers[0] == 0)
            return {};
        const uint32_t asked = session_.call(launcher, "/org/a11y/bus", launcher, "GetAddress");
        if (asked == 0 || !session_.answer(asked, reply, steady_clock::now() + busPatience)) {
            failure = std::string("the owner of ") + launcher +
                      " on the session bus does not answer";
            return {};
        }
        if (reply.type != BusMessage::Reply || reply.strings.empty()) {
            failure = std::string("the owner of ") + launcher + " gave no address";
            return {};
        }
        return reply.strings[0];
    }

    void listen(const std::string& rule) {
        session_.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                      "AddMatch", {rule});
    }

    static bool usable(const BusSocket& bus) { return bus.descriptor() >= 0 && !bus.gone(); }

    // Whether a message of the session bus says org.a11y.Bus has a new owner, or that its
    // status changed (a screen reader turned on).
    static bool launcherStarted(const BusMessage& message) {
        if (message.type != BusMessage::Signal) return false;
        if (message.member == "PropertiesChanged")
            return !message.strings.empty() && message.strings[0] == "org.a11y.Status";
        return message.member == "NameOwnerChanged" && message.strings.size() == 3 &&
               message.strings[0] == launcher && !message.strings[2].empty();
    }

    // Waits, for as long as it takes, until the answer may have changed: org.a11y.Bus has a
    // new owner or a new status, or the display publishes another address. Work handed over meanwhile finds
    // no bus.
    void awaitChange() {
        const std::string display = displayAddress();
        for (;;) {
            pollfd fds[2] = {{toWatch_[0], POLLIN, 0}, {session_.descriptor(), POLLIN, 0}};
            const nfds_t count = usable(session_) ? 2 : 1;
            if (poll(fds, count, -1) < 0) continue;
            if (fds[0].revents != 0) {
                drain(toWatch_[0]);
                if (auto work = takeWork())
                    tell(BusNews::Kind::ConnectFailed, {}, "the accessibility bus went away");
                if (displayAddress() != display) return;
            }
            BusMessage message;
            bool started = false;
            while (count == 2 && session_.next(message)) {
                started = started || launcherStarted(message);
                message = BusMessage{};
            }
            if (started) return;
        }
    }

    // While the bus is up: runs the work handed over, and returns once the bus goes away,
    // or the display names another bus.
    void serve(BusSocket& bus, const std::string& address) {
        const bool fromDisplay = fixed_.empty() && address == displayAddress();
        for (;;) {
            pollfd fds[3] = {{toWatch_[0], POLLIN, 0},
                             {bus.descriptor(), POLLIN, 0},
                             {session_.descriptor(), POLLIN, 0}};
            const nfds_t count = usable(session_) ? 3 : 2;
            if (poll(fds, count, -1) < 0) continue;
            if (fds[0].revents != 0) {
                drain(toWatch_[0]);
                if (auto work = takeWork()) {
                    std::string error;
                    const bool done = work(error);
                    tell(done ? BusNews::Kind::Connected : BusNews::Kind::ConnectFailed, address,
                         error);
                }
                if (fromDisplay && displayAddress() != address) return;
            }
            BusMessage message;
            while (bus.next(message)) message = BusMessage{};
            if (bus.gone()) return;
            while (count == 3 && session_.next(message)) message = BusMessage{};
        }
    }

    // Empties one of the non-blocking pipes whose bytes only say "look".
    static void drain(int descriptor) {
        char drained[64];
        while (read(descriptor, drained, sizeof drained) > 0) {
        }
    }

    const std::string fixed_;
    const std::string sessionAddress_;
    BusSocket session_;
    int toProgram_[2] = {-1, -1};
    int toWatch_[2] = {-1, -1};
    std::mutex lock_;
    std::string display_;
    std::vector<BusNews> news_;
    std::function<bool(std::string&)> work_;
};

}  // namespace

AccessibilityBusWatch* AccessibilityBusWatch::start(const std::string& displayAddress) {
    if (text(std::getenv("NO_AT_BRIDGE")) == "1") return nullptr;
    // Never freed: its thread may be waiting on a bus until the process ends.
    return new Watch(text(std::getenv("AT_SPI_BUS_ADDRESS")), sessionBusAddress(),
                     displayAddress);
}

}  // namespace a11y
}  // namespace platform
