/*
 * Speaks just enough D-Bus over a non-blocking Unix socket to call methods and read replies and
 * signals. open connects, authenticates and says Hello, and must come first; call then writes a
 * MethodCall and returns its serial, which answer waits for. Incoming bytes collect in received_
 * until parse can cut a whole message off the front, with Reader checking each value. Signals met
 * while answer waits go to kept_, which next empties before it parses anything newer. A closed
 * connection or broken framing sets gone_, after which nothing more is parsed.
 */
#include "bus_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace a11y {

namespace {

// A bound on what one message may hold; a bus sends the watch nothing near it.
constexpr uint32_t largestPart = 1u << 20;

std::string text(const char* value) {
    return value != nullptr ? value : "";
}

// The value of `key` in a D-Bus address entry (`unix:path=/run/user/1000/bus,guid=...`),
// its %xx escapes undone; empty when absent.
std::string addressValue(const std::string& entry, const std::string& key) {
    // The key is compared only right after the colon or a comma, so in unix:path=/tmp/a,guid=1 the
    // key guid gives 1, while guid= in the middle of a path does not match.
    size_t start = entry.find(':');
    while (start != std::string::npos) {
        ++start;
        const size_t end = std::min(entry.find(',', start), entry.size());
        if (entry.compare(start, key.size() + 1, key + "=") == 0) {
            std::string value;
            for (size_t i = start + key.size() + 1; i < end; ++i) {
                // An escape counts only when both digits lie before the end of the value: %2f
                // becomes a slash, and a % too near the end is kept as it stands.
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

// Connects without waiting to the first Unix socket the address list names: a bus whose
// queue of connections is full refuses at once instead of holding the caller; -1 for none.
int connectTo(const std::string& addresses) {
    size_t begin = 0;
    while (begin <= addresses.size()) {
        const size_t end = std::min(addresses.find(';', begin), addresses.size());
        const std::string entry = addresses.substr(begin, end - begin);
        begin = end + 1;
        if (entry.compare(0, 5, "unix:") != 0) continue;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::string path = addressValue(entry, "path");
        const bool abstract = path.empty();
        if (abstract) path = addressValue(entry, "abstract");
        if (path.empty() || path.size() >= sizeof address.sun_path) continue;
        std::memcpy(address.sun_path + (abstract ? 1 : 0), path.data(), path.size());
        // An abstract name starts after a zero byte and ends where the length says, so the length
        // must be exact: a name of 3 characters gives the offset of sun_path plus 4.
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) +
                                                   path.size() + (abstract ? 1 : 0));
        const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (socket < 0) return -1;
        if (connect(socket, reinterpret_cast<sockaddr*>(&address), length) == 0) return socket;
        close(socket);
    }
    return -1;
}

// A method call in the little-endian wire format, with string arguments.
class MethodCall {
  public:
    // Lengths are written as 0 and patched once what they count is in place. For Hello without
    // arguments the fields run from 16 to 125, so their length is 109, without the padding that
    // follows; the empty body starts at 128.
    MethodCall(uint32_t serial, const char* destination, const char* path, const char* interface,
               const char* member, const std::vector<std::string>& arguments) {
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
        field(1, 'o', path);
        field(2, 's', interface);
        field(3, 's', member);
        field(6, 's', destination);
        const std::string signature(arguments.size(), 's');
        if (!arguments.empty()) field(8, 'g', signature.c_str());
        patch(fieldsLength, static_cast<uint32_t>(message_.size() - fieldsStart));
        align(8);
        const size_t bodyStart = message_.size();
        for (const std::string& argument : arguments) value('s', argument.c_str());
        patch(bodyLength, static_cast<uint32_t>(message_.size() - bodyStart));
    }
    const std::string& bytes() const { return message_; }

  private:
    void byte(char value) { message_ += value; }
    // Boundaries count from the start of message_, so a message needs a string of its own, even
    // when it is then sent behind other bytes, as Hello is.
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
    void value(char type, const char* text) {
        const size_t length = std::strlen(text);
        if (type == 'g') {
            byte(static_cast<char>(length));
        } else {
            word(static_cast<uint32_t>(length));
        }
        message_.append(text, length);
        message_ += '\0';
    }
    void field(char code, char type, const char* text) {
        align(8);
        byte(code);
        byte(1);
        byte(type);
        byte('\0');
        value(type, text);
    }

    std::string message_;
};

// Reads the values of a message in either byte order; every read is checked against the end.
class Reader {
  public:
    // Keeps a reference, so data must not change while the Reader is in use; parse erases from
    // received_ only after its last read. An end before that of data keeps reads of the fields out
    // of the body.
    Reader(const std::string& data, size_t end, bool little)
        : data_(data), end_(end), little_(little) {}

    bool align(size_t& at, size_t boundary) const {
        at = (at + boundary - 1) / boundary * boundary;
        return at <= end_;
    }
    bool word(size_t& at, uint32_t& value) const {
        if (!align(at, 4) || at + 4 > end_) return false;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const auto part = static_cast<uint32_t>(static_cast<unsigned char>(data_[at + i]));
            value |= little_ ? part << (8 * i) : part << (8 * (3 - i));
        }
        at += 4;
        return true;
    }
    // A string, object path ('s', 'o': a word of length) or signature ('g': a byte of it).
    bool string(size_t& at, char type, std::string& value) const {
        uint32_t length = 0;
        if (type == 'g') {
            if (at >= end_) return false;
            length = static_cast<unsigned char>(data_[at++]);
        } else if (!word(at, length)) {
            return false;
        }
        // The closing zero needs a byte too: with 5 bytes left, a length of 4 fits and 5 does not.
        // at is checked first so that the subtraction cannot wrap.
        if (at > end_ || length >= end_ - at) return false;
        value.assign(data_, at, length);
        at += length + 1;
        return true;
    }

  private:
    const std::string& data_;
    size_t end_;
    bool little_;
};

}  // namespace

std::string sessionBusAddress() {
    std::string address = text(std::getenv("DBUS_SESSION_BUS_ADDRESS"));
    if (!address.empty()) return address;
    const std::string runtime = text(std::getenv("XDG_RUNTIME_DIR"));
    return runtime.empty() ? std::string() : "unix:path=" + runtime + "/bus";
}

BusSocket::~BusSocket() {
    if (socket_ >= 0) close(socket_);
}

bool BusSocket::wait(short events, Deadline deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd descriptor{socket_, events, 0};
    // A past deadline becomes 0, because poll takes a negative timeout as waiting without end. A
    // hang-up or an error also makes poll return 1; the send or receive that follows then meets
    // it.
    return poll(&descriptor, 1, static_cast<int>(std::max<long long>(left.count(), 0))) == 1;
}

bool BusSocket::send(const std::string& bytes, Deadline deadline) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t written =
            ::send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (written > 0) {
            sent += static_cast<size_t>(written);
        } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
            gone_ = true;
            return false;
        } else if (!wait(POLLOUT, deadline)) {
            return false;
        }
    }
    return true;
}

void BusSocket::receive() {
    char buffer[4096];
    for (;;) {
        const ssize_t count = recv(socket_, buffer, sizeof buffer, 0);
        if (count > 0) {
            received_.append(buffer, static_cast<size_t>(count));
            // More than 4 MiB held unparsed ends the connection. parse takes at most 1 MiB each of
            // fields and body, so a single acceptable message stays well below this.
            if (received_.size() > 4 * largestPart) gone_ = true;
            continue;
        }
        // A count of 0 means the bus closed its end, and errno says something only after -1.
        // EAGAIN is the normal way out: all that had come is read.
        if (count == 0 || (errno != EAGAIN && errno != EINTR)) gone_ = true;
        return;
    }
}

bool BusSocket::open(const std::string& address, Deadline deadline) {
    socket_ = connectTo(address);
    if (socket_ < 0) return false;
    char uid[32];
    std::snprintf(uid, sizeof uid, "%u", static_cast<unsigned>(getuid()));
    // Authentication, BEGIN and Hello go out together, without waiting for the OK in between. The
    // leading zero byte is built apart because a literal would end at it. The user id is sent as
    // the hex of its decimal digits: 1000 becomes 31303030.
    std::string hello = std::string(1, '\0') + "AUTH EXTERNAL ";
    for (const char* c = uid; *c != '\0'; ++c) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(*c));
        hello += hex;
    }
    hello += "\r\nBEGIN\r\n";
    const uint32_t serial = ++serial_;
    hello += MethodCall(serial, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                        "org.freedesktop.DBus", "Hello", {})
                 .bytes();
    if (!send(hello, deadline)) return false;
    // The bus says OK to the authentication before any message.
    while (received_.find("\r\n") == std::string::npos) {
        if (gone_ || !wait(POLLIN, deadline)) return false;
        receive();
    }
    if (received_.compare(0, 3, "OK ") != 0) {
        gone_ = true;
        return false;
    }
    // Drops the OK line alone: the reply to Hello may have come in the same read, and parse needs
    // received_ to begin with a message.
    received_.erase(0, received_.find("\r\n") + 2);
    BusMessage reply;
    return answer(serial, reply, deadline) && reply.type == BusMessage::Reply;
}

uint32_t BusSocket::call(const char* destination, const char* path, const char* interface,
                         const char* member, const std::vector<std::string>& arguments) {
    // Counted up before use, so that the first serial is 1 and 0 can stand for failure.
    const uint32_t serial = ++serial_;
    const auto soon = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    return send(MethodCall(serial, destination, path, interface, member, arguments).bytes(), soon)
               ? serial
               : 0;
}

bool BusSocket::answer(uint32_t serial, BusMessage& reply, Deadline deadline) {
    for (;;) {
        BusMessage message;
        // Parsed before any wait, since the reply may already lie in received_, where poll would
        // not report it.
        while (parse(message)) {
            if ((message.type == BusMessage::Reply || message.type == BusMessage::Error) &&
                message.replyTo == serial) {
                reply = std::move(message);
                return true;
            }
            // Replies to other serials are dropped, so when several calls are under way, their
            // answers must be asked for in the order the bus sends them.
            if (message.type == BusMessage::Signal) kept_.push_back(std::move(message));
            message = BusMessage{};
        }
        if (gone_ || !wait(POLLIN, deadline)) return false;
        receive();
    }
}

bool BusSocket::next(BusMessage& message) {
    // Kept signals came before whatever is in received_, so they go first, even once gone_ is set.
    // One receive may bring several messages: call again until false, as the descriptor does not
    // turn readable for bytes already read. Pass an empty message, since parse appends to its
    // lists.
    if (!kept_.empty()) {
        message = std::move(kept_.front());
        kept_.erase(kept_.begin());
        return true;
    }
    if (!gone_) receive();
    return parse(message);
}

// Takes one whole message off the front of what came; false while it is not all there, or
// when it cannot be read, which ends the connection.
bool BusSocket::parse(BusMessage& message) {
    // The fixed part takes 16 bytes, with three words from offset 4, so the reads through header
    // cannot fail and their results are not checked.
    if (gone_ || received_.size() < 16) return false;
    const bool little = received_[0] == 'l';
    if (!little && received_[0] != 'B') {
        gone_ = true;
        return false;
    }
    Reader header(received_, 16, little);
    size_t at = 4;
    uint32_t bodyLength = 0, serial = 0, fieldsLength = 0;
    header.word(at, bodyLength);
    header.word(at, serial);
    header.word(at, fieldsLength);
    // Checked before the sizes are used, so that a wild length ends the connection instead of
    // leaving parse to wait for bytes that never come.
    if (bodyLength > largestPart || fieldsLength > largestPart) {
        gone_ = true;
        return false;
    }
    const size_t fieldsEnd = 16 + fieldsLength;
    const size_t bodyStart = (fieldsEnd + 7) / 8 * 8;
    const size_t size = bodyStart + bodyLength;
    if (received_.size() < size) return false;
    message.type = static_cast<unsigned char>(received_[1]);
    std::string signature;
    Reader fields(received_, fieldsEnd, little);
    // Each field is a code, a one-letter signature and a value, starting on a multiple of 8.
    // Values of other codes are still read, to move at past them. An unreadable field ends only
    // this loop, and the message is handed out with what was found.
    for (at = 16; fields.align(at, 8) && at < fieldsEnd;) {
        const char code = received_[at++];
        std::string kind;
        if (!fields.string(at, 'g', kind) || kind.size() != 1) break;
        if (kind[0] == 'u') {
            uint32_t value = 0;
            if (!fields.word(at, value)) break;
            if (code == 5) message.replyTo = value;
        } else if (kind[0] == 's' || kind[0] == 'o' || kind[0] == 'g') {
            std::string value;
            if (!fields.string(at, kind[0], value)) break;
            if (code == 2) message.interface = value;
            if (code == 3) message.member = value;
            if (code == 8) signature = value;
        } else {
            break;
        }
    }
    // The body's leading strings and numbers; what follows another type is not needed.
    Reader body(received_, size, little);
    at = bodyStart;
    // Strings and numbers go to separate lists, so their order relative to each other is lost: sbu
    // gives one string and two numbers. An i of -1 is kept as 4294967295. Another type ends the
    // loop, since the place of the next value is then unknown.
    for (char type : signature) {
        if (type == 's' || type == 'o' || type == 'g') {
            std::string value;
            if (!body.string(at, type, value)) break;
            message.strings.push_back(std::move(value));
        } else if (type == 'b' || type == 'u' || type == 'i') {
            uint32_t value = 0;
            if (!body.word(at, value)) break;
            message.numbers.push_back(value);
        } else {
            break;
        }
    }
    // The whole message goes even when a loop above stopped early, so that the next one starts at
    // offset 0, from which its alignment is counted.
    received_.erase(0, size);
    return true;
}

}  // namespace a11y
}  // namespace platform
