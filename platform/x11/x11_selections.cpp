// X11 selections: the clipboard and the primary selection, served to other clients and
// read from them (ICCCM, with INCR transfers for large texts).
#include "x11_display.h"

#include <poll.h>

#include <algorithm>

#include "keys.h"

namespace platform {

namespace {

// How long a whole paste may take, from the request to the last piece.
constexpr auto selectionWait = std::chrono::seconds(2);
// The most of a selection that is read: far more than any field keeps.
constexpr size_t selectionLimit = 64 * 1024;

}  // namespace

void X11Backend::setSelectionText(Selection which, const std::string& text) {
    const int index = static_cast<int>(which);
    ownedText_[index] = text;
    XSetSelectionOwner(display_, selectionAtom(which), selectionWindow_, lastTime_);
    owns_[index] = XGetSelectionOwner(display_, selectionAtom(which)) == selectionWindow_;
    if (!owns_[index]) ownedText_[index].clear();
}

void X11Backend::handleSelectionClear(const XSelectionClearEvent& clear) {
    for (int i = 0; i < 2; ++i)
        if (clear.selection == selectionAtom(static_cast<Selection>(i))) {
            owns_[i] = false;
            ownedText_[i].clear();
        }
}

void X11Backend::answerSelectionRequest(const XSelectionRequestEvent& request) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = display_;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;
    // Old clients name no property; the target's name then serves as one.
    const Atom property = request.property != None ? request.property : request.target;

    int index = -1;
    for (int i = 0; i < 2; ++i)
        if (owns_[i] && request.selection == selectionAtom(static_cast<Selection>(i))) index = i;
    if (index >= 0 && request.owner == selectionWindow_) {
        const std::string& text = ownedText_[index];
        std::string latin1;
        const bool hasLatin1 = text::latin1FromWindows1252(text, latin1);
        lastX11Error = 0;
        if (request.target == targets_) {
            Atom offered[3] = {targets_, utf8String_, XA_STRING};
            XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(offered), hasLatin1 ? 3 : 2);
            reply.property = property;
        } else if (request.target == utf8String_) {
            setUtf8Property(request.requestor, property, text::utf8FromWindows1252(text));
            reply.property = property;
        } else if (request.target == XA_STRING && hasLatin1) {
            XChangeProperty(display_, request.requestor, property, XA_STRING, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(latin1.data()),
                            static_cast<int>(latin1.size()));
            reply.property = property;
        }
    }
    XSendEvent(display_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(display_);
}

// Waits for a wanted event on the selection window, handling every other event as
// nextEvent would, so that nothing is lost and our own selections are still served.
bool X11Backend::waitForEvent(Clock::time_point deadline,
                              const std::function<bool(const XEvent&)>& wanted, XEvent& found) {
    for (;;) {
        while (XPending(display_) > 0) {
            XNextEvent(display_, &found);
            if (found.xany.window == selectionWindow_ && wanted(found)) return true;
            handle(found);
            // A close request or a lost window ends the wait: the paste is no longer worth it.
            if (!queue_.empty() && (queue_.back().type == Event::Type::Close ||
                                    queue_.back().type == Event::Type::Destroyed))
                return false;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd connection{ConnectionNumber(display_), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(left.count()) + 1);
    }
}

bool X11Backend::readSelectionProperty(Atom type, std::string& data, Clock::time_point deadline) {
    // Reads what is left of the cap and deletes the property, which asks an owner sending
    // pieces for the next one. Whatever lies past the cap is never fetched.
    auto take = [&](Atom& actualType, std::string& chunk) {
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* bytes = nullptr;
        chunk.clear();
        const long room = static_cast<long>((selectionLimit - data.size() + 3) / 4);
        const int status =
            XGetWindowProperty(display_, selectionWindow_, transfer_, 0, std::max(room, 1L), False,
                               AnyPropertyType, &actualType, &format, &count, &after, &bytes);
        XDeleteProperty(display_, selectionWindow_, transfer_);
        XFlush(display_);
        if (status != Success) return false;
        if (bytes) {
            if (format == 8) chunk.assign(reinterpret_cast<char*>(bytes), count);
            XFree(bytes);
        }
        return true;
    };
    data.clear();
    Atom actualType = None;
    std::string chunk;
    if (!take(actualType, chunk)) return false;
    if (actualType != incr_) {
        data = chunk.substr(0, selectionLimit);
        return actualType == type;
    }
    // Large texts come in pieces, each announced by a new value of the property. Once the
    // cap is reached the transfer is left: the rest would only be thrown away.
    for (;;) {
        XEvent event;
        const auto newValue = [&](const XEvent& e) {
            return e.type == PropertyNotify && e.xproperty.atom == transfer_ &&
                   e.xproperty.state == PropertyNewValue;
        };
        if (!waitForEvent(deadline, newValue, event)) return false;
        if (!take(actualType, chunk) || actualType != type) return false;
        if (chunk.empty()) return true;
        data.append(chunk, 0, selectionLimit - data.size());
        if (data.size() >= selectionLimit) return true;
    }
}

void X11Backend::handleLateSelectionAnswer(const XSelectionEvent& answer) {
    for (PendingRequest& pending : pendingRequests_)
        if (answer.selection == pending.selection) pending = PendingRequest{};
}

bool X11Backend::selectionText(Selection which, std::string& text) {
    const int index = static_cast<int>(which);
    const Atom selection = selectionAtom(which);
    const Window owner = XGetSelectionOwner(display_, selection);
    if (owns_[index] && owner == selectionWindow_) {
        text = ownedText_[index];
        return true;
    }
    if (owner == None) return false;
    // An owner that has not answered the last request is not asked again: a held Ctrl+V
    // would otherwise wait once for every repeat.
    PendingRequest& pending = pendingRequests_[index];
    if (pending.owner == owner) return false;
    pending = PendingRequest{};

    // One deadline for the whole paste, whatever the owner sends and however slowly.
    const auto deadline = Clock::now() + selectionWait;
    waitingForSelection_ = true;
    bool read = false;
    std::string data;
    Atom readTarget = None;
    for (Atom target : {utf8String_, static_cast<Atom>(XA_STRING)}) {
        XDeleteProperty(display_, selectionWindow_, transfer_);
        XConvertSelection(display_, selection, target, transfer_, selectionWindow_, lastTime_);
        // An answer to an earlier request that gave up waiting is not this one's.
        const auto answer = [&](const XEvent& e) {
            return e.type == SelectionNotify && e.xselection.selection == selection &&
                   e.xselection.target == target;
        };
        XEvent event;
        if (!waitForEvent(deadline, answer, event)) {
            pending = PendingRequest{selection, owner};
            break;
        }
        if (event.xselection.property == None) continue;
        read = readSelectionProperty(target, data, deadline);
        readTarget = target;
        break;
    }
    waitingForSelection_ = false;
    if (!read) return false;
    text = readTarget == utf8String_ ? text::windows1252FromUtf8(data)
                                     : text::windows1252FromLatin1(data);
    return true;
}

}  // namespace platform
