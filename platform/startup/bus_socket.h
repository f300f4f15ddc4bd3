// A few exchanges with a D-Bus bus over its Unix socket, in the wire format itself, so that
// looking for the accessibility bus loads no D-Bus library. Nothing here blocks: the socket
// is non-blocking and every wait has a deadline.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
namespace a11y {

using Deadline = std::chrono::steady_clock::time_point;

// What a message read from a bus says, as far as the watch needs it.
struct BusMessage {
    enum Type { Call = 1, Reply = 2, Error = 3, Signal = 4 };
    int type = 0;
    uint32_t replyTo = 0;  // the serial a reply or an error answers
    std::string interface;
    std::string member;
    std::vector<std::string> strings;  // the body's strings, object paths and signatures
    std::vector<uint32_t> numbers;     // the body's booleans and 32-bit numbers
};

class BusSocket {
  public:
    BusSocket() = default;
    ~BusSocket();
    BusSocket(const BusSocket&) = delete;
    BusSocket& operator=(const BusSocket&) = delete;

    // Connects to the first Unix socket of the D-Bus address list `address`, authenticates as
    // this user and says Hello. False when there is no such socket, or the bus has not
    // answered by `deadline`.
    bool open(const std::string& address, Deadline deadline);
    // Sends a method call with string arguments; its serial, or 0 when it could not go.
    uint32_t call(const char* destination, const char* path, const char* interface,
                  const char* member, const std::vector<std::string>& arguments = {});
    // Waits until `deadline` for the reply or error that answers `serial`; the signals that
    // come meanwhile are kept for next. False when none came.
    bool answer(uint32_t serial, BusMessage& reply, Deadline deadline);
    // Reads what the bus sent without waiting, and hands out the next whole message.
    bool next(BusMessage& message);

    int descriptor() const { return socket_; }
    // The bus closed the connection or broke the protocol.
    bool gone() const { return gone_; }

  private:
    bool send(const std::string& bytes, Deadline deadline);
    bool wait(short events, Deadline deadline);
    void receive();
    bool parse(BusMessage& message);

    int socket_ = -1;
    uint32_t serial_ = 0;
    bool gone_ = false;
    std::string received_;
    std::vector<BusMessage> kept_;
};

// The address of the session bus: DBUS_SESSION_BUS_ADDRESS, else the `bus` socket of the
// user's runtime folder; empty without either.
std::string sessionBusAddress();

}  // namespace a11y
}  // namespace platform
