// The pipes of the selections. A paste reads its owner's pipe with one deadline for the
// whole text and a cap on its size, while the compositor's events go on being read and
// answered; a copy is written to its reader's pipe a piece at a time from the event loop.
// Neither waits on another program for longer than its bound.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "pipe_signal.h"
#include "wayland_display.h"

namespace platform {
namespace wayland {

namespace {

// The most of a selection that is read: far more than any field keeps.
constexpr size_t selectionLimit = 64 * 1024;
// How long a reader has for the whole of a copy.
constexpr auto servingWait = std::chrono::seconds(2);
// The copies served at once; a reader that asks for more than that before it reads any
// gets its oldest ones closed.
constexpr size_t outgoingLimit = 32;

void setNonBlocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

int millisecondsUntil(Clock::time_point when) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now());
    return std::max<int>(0, static_cast<int>(left.count()) + 1);
}

// Writes what the pipe takes now; false once the copy is done with, written or not. A gone
// reader must not end the program with SIGPIPE.
bool writeSome(OutgoingText& text) {
    const PipeSignalHeld held;
    bool more = true;
    while (more && text.written < text.data.size()) {
        const ssize_t done =
            write(text.fd, text.data.data() + text.written, text.data.size() - text.written);
        if (done > 0)
            text.written += static_cast<size_t>(done);
        else if (done < 0 && errno == EAGAIN)
            break;
        else if (done < 0 && errno != EINTR)
            more = false;
    }
    return more && text.written < text.data.size();
}

}  // namespace

void WaylandBackend::serveText(int fd, std::string data) {
    setNonBlocking(fd);
    OutgoingText text{fd, std::move(data), 0, Clock::now() + servingWait};
    if (!writeSome(text)) {
        close(fd);
        return;
    }
    if (outgoing_.size() >= outgoingLimit) {
        close(outgoing_.front().fd);
        outgoing_.erase(outgoing_.begin());
    }
    outgoing_.push_back(std::move(text));
}

void WaylandBackend::watchOutgoing(std::vector<pollfd>& fds, int& waitMs) const {
    for (const OutgoingText& text : outgoing_) {
        fds.push_back({text.fd, POLLOUT, 0});
        const int untilDeadline = millisecondsUntil(text.deadline);
        waitMs = waitMs < 0 ? untilDeadline : std::min(waitMs, untilDeadline);
    }
}

// `fds` are the entries watchOutgoing added, in the same order.
void WaylandBackend::driveOutgoing(const pollfd* fds, size_t count) {
    const auto now = Clock::now();
    size_t kept = 0;
    for (size_t i = 0; i < outgoing_.size(); ++i) {
        OutgoingText& text = outgoing_[i];
        bool more = now < text.deadline;
        if (more && i < count && fds[i].revents != 0) more = writeSome(text);
        if (!more) {
            close(text.fd);
            continue;
        }
        if (kept != i) outgoing_[kept] = std::move(text);
        ++kept;
    }
    outgoing_.resize(kept);
}

void WaylandBackend::dropOutgoing() {
    for (const OutgoingText& text : outgoing_) close(text.fd);
    outgoing_.clear();
    for (AbandonedPaste& paste : abandoned_) {
        if (paste.fd >= 0) close(paste.fd);
        paste = AbandonedPaste{};
    }
}

// Waits until `fd` can be read, handling the compositor's events meanwhile, as nextEvent
// would, so that nothing is lost and the compositor never finds us deaf. False at the
// deadline, on a lost connection, or when a close request came: the paste is no longer
// worth it then.
bool WaylandBackend::waitForPipe(int fd, Clock::time_point deadline) {
    for (;;) {
        if (lost_) return false;
        if (!prepareConnection()) {
            lost_ = true;
            return false;
        }
        for (const Event& event : queue_)
            if (event.type == Event::Type::Close || event.type == Event::Type::Destroyed) {
                wl_display_cancel_read(display_);
                return false;
            }
        if (Clock::now() >= deadline) {
            wl_display_cancel_read(display_);
            return false;
        }
        std::vector<pollfd> fds{{wl_display_get_fd(display_), POLLIN, 0}, {fd, POLLIN, 0}};
        bool sourceWorked = false;
        if (!waitOnConnection(fds, millisecondsUntil(deadline), false, sourceWorked)) {
            lost_ = true;
            return false;
        }
        if (fds[1].revents != 0) return true;
    }
}

// Reads the pipe to its end or to the cap, whichever comes first; false at the deadline or
// on an error. What lies past the cap is never read.
bool WaylandBackend::readPipe(int fd, std::string& data, Clock::time_point deadline) {
    setNonBlocking(fd);
    data.clear();
    char buffer[16384];
    for (;;) {
        for (;;) {
            const size_t room = std::min(sizeof buffer, selectionLimit - data.size());
            const ssize_t got = read(fd, buffer, room);
            if (got == 0) return true;
            if (got > 0) {
                data.append(buffer, static_cast<size_t>(got));
                if (data.size() >= selectionLimit) return true;
            } else if (errno == EAGAIN) {
                break;
            } else if (errno != EINTR) {
                return false;
            }
        }
        if (!waitForPipe(fd, deadline)) return false;
    }
}

// An owner that did not answer the last paste is not waited for again until it has: a held
// Ctrl+V would otherwise wait once for every repeat. What it sent since is drained, up to
// the cap; the end of its pipe says it has answered.
bool WaylandBackend::ownerStillSilent(Selection which) {
    const int index = static_cast<int>(which);
    AbandonedPaste& paste = abandoned_[index];
    if (paste.fd < 0) return false;
    if (paste.offer == offerNumber_[index]) {
        char buffer[16384];
        size_t drained = 0;
        for (;;) {
            if (drained >= selectionLimit) return true;
            const ssize_t got = read(paste.fd, buffer, sizeof buffer);
            if (got > 0) {
                drained += static_cast<size_t>(got);
            } else if (got < 0 && errno == EAGAIN) {
                return true;
            } else if (got == 0 || errno != EINTR) {
                break;
            }
        }
    }
    close(paste.fd);
    paste = AbandonedPaste{};
    return false;
}

void WaylandBackend::abandonPaste(Selection which, int fd) {
    const int index = static_cast<int>(which);
    if (abandoned_[index].fd >= 0) close(abandoned_[index].fd);
    abandoned_[index] = AbandonedPaste{fd, offerNumber_[index]};
}

}  // namespace wayland
}  // namespace platform
