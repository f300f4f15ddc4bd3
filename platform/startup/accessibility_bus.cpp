// Whether a desktop accessibility bus is there, looked for the way toolkits look: its address
// in the environment, on the display, or its name owned on the session bus. Asking the
// session bus is a short exchange on its socket, so that a desktop whose session bus has no
// accessibility bus loads none of GLib, ATK or D-Bus.
#include "accessibility_bus.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "backend.h"

namespace platform {
namespace a11y {

namespace {

// A bound against a session bus that does not answer; the question is asked after the
// first frame, so only the program's first input waits for it.
constexpr int answerPatienceMs = 500;

std::string text(const char* value) {
    return value != nullptr ? value : "";
}

// The value of `key` in a D-Bus address entry (`unix:path=/run/user/1000/bus,guid=...`),
// its %xx escapes undone; empty when absent.
std::string addressValue(const std::string& entry, const std::string& key) {
    size_t start = entry.find(':');
    while (start != std::string::npos) {
        ++start;
        const size_t end = std::min(entry.find(',', start), entry.size());
        if (entry.compare(start, key.size() + 1, key + "=") == 0) {
            std::string value;
            for (size_t i = start + key.size() + 1; i < end; ++i) {
                if (entry[i] == '%' && i + 2 < end) {
                    value +=
                        static_cast<char>(std::strtol(entry.substr(i + 1, 2).c_str(), nullptr, 16));
                    i += 2;
                } else {
                    value += entry[i];
                }
            }
            return value;
        }
        start = end < entry.size() ? end : std::string::npos;
    }
    return {};
}

// Connects to the first Unix socket the session bus address names, or to the `bus`
// socket of the user's runtime folder; -1 when there is none.
int connectSessionBus() {
    std::string addresses = text(std::getenv("DBUS_SESSION_BUS_ADDRESS"));
    if (addresses.empty()) {
        const std::string runtime = text(std::getenv("XDG_RUNTIME_DIR"));
        if (runtime.empty()) return -1;
        addresses = "unix:path=" + runtime + "/bus";
    }
    size_t begin = 0;
    while (begin <= addresses.size()) {
        const size_t end = std::min(addresses.find(';', begin), addresses.size());
        const std::string entry = addresses.substr(begin, end - begin);
        begin = end + 1;
        if (entry.compare(0, 5, "unix:") != 0) continue;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        socklen_t length = 0;
        std::string path = addressValue(entry, "path");
        const bool abstract = path.empty();
        if (abstract) path = addressValue(entry, "abstract");
        if (path.empty() || path.size() >= sizeof address.sun_path) continue;
        std::memcpy(address.sun_path + (abstract ? 1 : 0), path.data(), path.size());
        length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() +
                                        (abstract ? 1 : 0));
        const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (socket < 0) return -1;
        if (connect(socket, reinterpret_cast<sockaddr*>(&address), length) == 0) return socket;
        close(socket);
    }
    return -1;
}

// A method call to the bus itself, in the little-endian wire format.
class MethodCall {
  public:
    MethodCall(uint32_t serial, const char* member, const char* argument) {
        byte('l');
        byte(1);  // a method call
        byte(0);
        byte(1);  // the protocol's version
        const size_t bodyLength = message_.size();
        word(0);
        word(serial);
        const size_t fieldsLength = message_.size();
        word(0);
        const size_t fieldsStart = message_.size();
        field(1, 'o', "/org/freedesktop/DBus");
        field(2, 's', "org.freedesktop.DBus");
        field(3, 's', member);
        field(6, 's', "org.freedesktop.DBus");
        if (argument != nullptr) field(8, 'g', "s");
        patch(fieldsLength, static_cast<uint32_t>(message_.size() - fieldsStart));
        align(8);
        const size_t bodyStart = message_.size();
        if (argument != nullptr) text('s', argument);
        patch(bodyLength, static_cast<uint32_t>(message_.size() - bodyStart));
    }
    const std::string& bytes() const { return message_; }

  private:
    void byte(char value) { message_ += value; }
    void align(size_t boundary) {
        while (message_.size() % boundary != 0) message_ += '\0';
    }
    void word(uint32_t value) {
        align(4);
        for (int i = 0; i < 4; ++i) message_ += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    void patch(size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) message_[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    void text(char type, const char* value) {
        const size_t length = std::strlen(value);
        if (type == 'g') {
            byte(static_cast<char>(length));
        } else {
            word(static_cast<uint32_t>(length));
        }
        message_.append(value, length);
        message_ += '\0';
    }
    void field(char code, char type, const char* value) {
        align(8);
        byte(code);
        byte(1);
        byte(type);
        byte('\0');
        text(type, value);
    }

    std::string message_;
};

uint32_t readWord(const std::string& data, size_t at, bool little) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const auto part = static_cast<uint32_t>(static_cast<unsigned char>(data[at + i]));
        value |= little ? part << (8 * i) : part << (8 * (3 - i));
    }
    return value;
}

size_t aligned(size_t at, size_t boundary) {
    return (at + boundary - 1) / boundary * boundary;
}

// Reads one whole message from the front of `data`: its type, the serial it replies to (0
// for none) and its first word of body. False while it is not all there, or when it
// cannot be read; `size` is its length.
bool parseMessage(const std::string& data, size_t& size, int& type, uint32_t& replyTo,
                  uint32_t& firstWord, bool& broken) {
    broken = false;
    if (data.size() < 16) return false;
    const bool little = data[0] == 'l';
    if (!little && data[0] != 'B') {
        broken = true;
        return false;
    }
    type = static_cast<unsigned char>(data[1]);
    const uint32_t bodyLength = readWord(data, 4, little);
    const uint32_t fieldsLength = readWord(data, 12, little);
    if (bodyLength > (1u << 20) || fieldsLength > (1u << 20)) {
        broken = true;
        return false;
    }
    const size_t bodyStart = aligned(16 + fieldsLength, 8);
    size = bodyStart + bodyLength;
    if (data.size() < size) return false;
    replyTo = 0;
    for (size_t at = 16; at < 16 + fieldsLength;) {
        at = aligned(at, 8);
        if (at + 4 > 16 + fieldsLength) break;
        const char code = data[at];
        const size_t signatureLength = static_cast<unsigned char>(data[at + 1]);
        const char kind = signatureLength == 1 ? data[at + 2] : '\0';
        at += 2 + signatureLength + 1;
        if (kind == 'u' || kind == 's' || kind == 'o') {
            at = aligned(at, 4);
            if (at + 4 > data.size()) break;
            const uint32_t value = readWord(data, at, little);
            if (kind == 'u') {
                if (code == 5) replyTo = value;
                at += 4;
            } else {
                at += 4 + value + 1;
            }
        } else if (kind == 'g') {
            at += 1 + static_cast<unsigned char>(data[at]) + 1;
        } else {
            break;
        }
    }
    firstWord = bodyLength >= 4 ? readWord(data, bodyStart, little) : 0;
    return true;
}

// Asks the session bus whether anyone owns org.a11y.Bus, the accessibility bus's launcher.
bool accessibilityBusNameOwned() {
    const int socket = connectSessionBus();
    if (socket < 0) return false;
    char uid[32];
    std::snprintf(uid, sizeof uid, "%u", static_cast<unsigned>(getuid()));
    std::string request = std::string(1, '\0') + "AUTH EXTERNAL ";
    for (const char* c = uid; *c != '\0'; ++c) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(*c));
        request += hex;
    }
    request += "\r\nBEGIN\r\n";
    request += MethodCall(1, "Hello", nullptr).bytes();
    request += MethodCall(2, "NameHasOwner", "org.a11y.Bus").bytes();

    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(answerPatienceMs);
    auto wait = [&](short events) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd descriptor{socket, events, 0};
        return poll(&descriptor, 1, static_cast<int>(left.count())) == 1;
    };
    bool owned = false;
    size_t sent = 0;
    while (sent < request.size() && wait(POLLOUT)) {
        const ssize_t written =
            send(socket, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (written <= 0) break;
        sent += static_cast<size_t>(written);
    }
    std::string received;
    bool authenticated = false;
    while (sent == request.size() && wait(POLLIN)) {
        char buffer[4096];
        const ssize_t count = recv(socket, buffer, sizeof buffer, 0);
        if (count <= 0) break;
        received.append(buffer, static_cast<size_t>(count));
        if (!authenticated) {
            const size_t line = received.find("\r\n");
            if (line == std::string::npos) continue;
            if (received.compare(0, 3, "OK ") != 0) break;
            authenticated = true;
            received.erase(0, line + 2);
        }
        size_t size = 0;
        int type = 0;
        uint32_t replyTo = 0, firstWord = 0;
        bool broken = false, answered = false;
        while (parseMessage(received, size, type, replyTo, firstWord, broken)) {
            received.erase(0, size);
            if (replyTo != 2) continue;
            owned = type == 2 && firstWord == 1;
            answered = true;
            break;
        }
        if (broken || answered) break;
    }
    close(socket);
    return owned;
}

}  // namespace

bool accessibilityBusPresent() {
    if (text(std::getenv("NO_AT_BRIDGE")) == "1") return false;
    if (!text(std::getenv("AT_SPI_BUS_ADDRESS")).empty()) return true;
    if (!backend().accessibilityBusAddress().empty()) return true;
    return accessibilityBusNameOwned();
}

}  // namespace a11y
}  // namespace platform
