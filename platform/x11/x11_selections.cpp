// X11 selections: the clipboard and the primary selection, served to other clients and
// read from them (ICCCM, with INCR transfers for large texts).
#include "x11_display.h"

#include <poll.h>

#include "../backend/keys.h"

namespace platform {

namespace {

// How long a paste waits for the owner of a selection to answer.
constexpr auto selectionWait = std::chrono::seconds(1);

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
        const bool hasLatin1 = keys::latin1FromWindows1252(text, latin1);
        lastX11Error = 0;
        if (request.target == targets_) {
            Atom offered[3] = {targets_, utf8String_, XA_STRING};
            XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(offered), hasLatin1 ? 3 : 2);
            reply.property = property;
        } else if (request.target == utf8String_) {
            setUtf8Property(request.requestor, property, keys::utf8FromWindows1252(text));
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
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd connection{ConnectionNumber(display_), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(left.count()) + 1);
    }
}

bool X11Backend::readSelectionProperty(Atom type, std::string& data, Clock::time_point deadline) {
    auto take = [&](Atom& actualType, std::string& chunk) {
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* bytes = nullptr;
        chunk.clear();
        if (XGetWindowProperty(display_, selectionWindow_, transfer_, 0, 0x1FFFFFFF, True,
                               AnyPropertyType, &actualType, &format, &count, &after,
                               &bytes) != Success)
            return false;
        if (bytes) {
            if (format == 8) chunk.assign(reinterpret_cast<char*>(bytes), count);
            XFree(bytes);
        }
        return true;
    };
    Atom actualType = None;
    std::string chunk;
    if (!take(actualType, chunk)) return false;
    if (actualType != incr_) {
        data = chunk;
        return actualType == type;
    }
    // Large texts come in pieces, each announced by a new value of the property.
    data.clear();
    for (;;) {
        XEvent event;
        const auto newValue = [&](const XEvent& e) {
            return e.type == PropertyNotify && e.xproperty.atom == transfer_ &&
                   e.xproperty.state == PropertyNewValue;
        };
        if (!waitForEvent(deadline, newValue, event)) return false;
        if (!take(actualType, chunk) || actualType != type) return false;
        if (chunk.empty()) return true;
        data += chunk;
        deadline = Clock::now() + selectionWait;
    }
}

bool X11Backend::selectionText(Selection which, std::string& text) {
    const int index = static_cast<int>(which);
    const Atom selection = selectionAtom(which);
    if (owns_[index] && XGetSelectionOwner(display_, selection) == selectionWindow_) {
        text = ownedText_[index];
        return true;
    }
    if (XGetSelectionOwner(display_, selection) == None) return false;
    for (Atom target : {utf8String_, static_cast<Atom>(XA_STRING)}) {
        const auto deadline = Clock::now() + selectionWait;
        XDeleteProperty(display_, selectionWindow_, transfer_);
        XConvertSelection(display_, selection, target, transfer_, selectionWindow_, lastTime_);
        // An answer to an earlier request that gave up waiting is not this one's.
        const auto answer = [&](const XEvent& e) {
            return e.type == SelectionNotify && e.xselection.selection == selection &&
                   e.xselection.target == target;
        };
        XEvent event;
        if (!waitForEvent(deadline, answer, event)) return false;
        if (event.xselection.property == None) continue;
        std::string data;
        if (!readSelectionProperty(target, data, deadline)) return false;
        return target == utf8String_ ? keys::windows1252FromUtf8(data, text)
                                     : keys::windows1252FromLatin1(data, text);
    }
    return false;
}

}  // namespace platform
