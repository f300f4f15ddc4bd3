/*
 * Inspects and manipulates other clients' windows through plain Xlib requests, and plays both
 * sides of a selection transfer. Window searches walk the tree down from the root, and the waiting
 * helpers repeat a single-shot read until it satisfies them or a deadline passes. The selection
 * owner runs in a forked process with its own connection, so it can answer while the test blocks
 * in requestSelection. Functions that change server state end with a sync, because requests on
 * different connections have no order between them until the server has handled the first.
 */
#include "x11_observer.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace x11test {

// The result has the requested size even on failure, when its pixels are all 0. XGetImage refuses
// an unviewable window or a rectangle reaching past its edges, so asking for more than the window
// holds yields that blank picture, not a partial one.
platform::Pixmap readWindow(Display* display, Window window, int width, int height) {
    XSync(display, False);
    platform::Pixmap pixels;
    pixels.resize(width, height, 0);
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return pixels;
    // XGetPixel hides the image's byte order and depth. The mask drops what a 32-bit pixel may
    // carry above the colour: 0xFF123456 becomes 0x123456, which compares equal to the pixmaps of
    // the tests.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.at(x, y) = static_cast<platform::Pixel>(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
}

// Reads at the size of `expected`, so the pixel arrays can be compared directly. The first read
// happens whatever the patience, and on a timeout the last picture is returned for the caller to
// compare.
platform::Pixmap awaitWindowPixels(Display* display, Window window,
                                   const platform::Pixmap& expected,
                                   std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    platform::Pixmap shown;
    do {
        shown = readWindow(display, window, expected.width, expected.height);
        if (shown.pixels == expected.pixels) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    } while (std::chrono::steady_clock::now() < deadline);
    return shown;
}

// The attributes give a position relative to the parent, which may be a manager's frame, so the
// window's origin is translated to the root instead. Right and bottom are exclusive: 200 by 120 at
// (50,50) gives {50, 50, 250, 170}. A window that is gone gives an empty rectangle.
platform::Rect placeOnScreen(Display* display, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return {};
    int x = 0;
    int y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
        return {};
    return {x, y, x + attributes.width, y + attributes.height};
}

void sendDeleteWindow(Display* display, Window window) {
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    message.xclient.format = 32;
    message.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    message.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the message to the client that created the
    // window, whatever events it selected. Nothing is destroyed here; the program decides what to
    // do.
    XSendEvent(display, window, False, NoEventMask, &message);
    XSync(display, False);
}

// XDestroyWindow has no reply, so a refusal shows only as an error counted by the trap. The
// connection must come from openObserver: errors on others are not counted, and a failure would
// read as success.
bool destroyWindow(Display* display, Window window) {
    ErrorTrap trap(display);
    XDestroyWindow(display, window);
    return !trap.failed();
}

namespace {

// The windows listed may be gone by the time each is asked about (a manager's frames and
// a program's menus come and go): a failed request passes over the window.
void findWindowsOf(Display* display, Window under, pid_t pid, std::vector<Window>& found) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, under, &root, &parent, &children, &count)) return;
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    // XQueryTree lists children from the bottom of the stack to the top, and windows found inside
    // a frame are added in the frame's place, which keeps the result in stacking order.
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) ||
            attributes.map_state != IsViewable)
            continue;
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        // A missing property still returns Success, but with null data; that is what sends the
        // search into the window's children. A window that carries a pid, matching or not, is not
        // searched further.
        if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                               &format, &items, &after, &data) == Success &&
            data) {
            // Xlib hands out 32-bit property items as longs, hence the cast to unsigned long
            // before narrowing to pid_t.
            if (items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid)
                found.push_back(children[i]);
            XFree(data);
        } else {
            // A manager's frame: the client window is inside.
            findWindowsOf(display, children[i], pid, found);
        }
    }
    if (children) XFree(children);
}

}  // namespace

std::vector<Window> windowsOf(Display* display, pid_t pid) {
    std::vector<Window> found;
    findWindowsOf(display, DefaultRootWindow(display), pid, found);
    return found;
}

// Each round walks the tree afresh, so `accept` may see the same window many times. Among several
// accepted windows the lowest in the stack wins. The deadline is checked before looking, so zero
// patience returns 0 without a search.
Window waitForWindowOf(Display* display, pid_t pid, const std::function<bool(Window)>& accept,
                       std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        for (Window window : windowsOf(display, pid))
            if (!accept || accept(window)) return window;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

bool hasWindowType(Display* display, Window window, const char* type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    bool matches = false;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), 0,
                           1, False, XA_ATOM, &actual, &format, &count, &after, &data) == Success &&
        data) {
        // Only the first atom of the list is read, so a type that the window names as a later
        // fallback does not match.
        matches = count == 1 && *reinterpret_cast<Atom*>(data) == XInternAtom(display, type, False);
        XFree(data);
    }
    return matches;
}

// The property is a run of images, each a width, a height and then width times height ARGB values.
// For a 2x1 image and a 1x1 image that makes 7 values: the images start at 0 and 4, and the walk
// ends at 7.
std::vector<platform::IconImage> windowIcons(Display* display, Window window) {
    std::vector<platform::IconImage> icons;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0, 1 << 20,
                           False, XA_CARDINAL, &type, &format, &count, &after, &data) != Success ||
        !data)
        return icons;
    std::vector<unsigned long> values;
    if (format == 32) {
        // Xlib widens 32-bit items to long with their sign; the protocol has 32 bits.
        const auto* items = reinterpret_cast<unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i) values.push_back(items[i] & 0xFFFFFFFFul);
    }
    XFree(data);
    for (size_t at = 0; at + 2 <= values.size();) {
        platform::IconImage icon;
        icon.width = static_cast<int>(values[at]);
        icon.height = static_cast<int>(values[at + 1]);
        const size_t pixels = static_cast<size_t>(icon.width) * icon.height;
        // The loop condition guarantees two values from `at` on, so the subtraction cannot wrap. A
        // dimension above the int range turns negative and is rejected. One bad image discards
        // those already read.
        if (icon.width <= 0 || icon.height <= 0 || pixels > values.size() - at - 2) return {};
        icon.argb.assign(values.begin() + static_cast<long>(at) + 2,
                         values.begin() + static_cast<long>(at + 2 + pixels));
        icons.push_back(std::move(icon));
        at += 2 + pixels;
    }
    return icons;
}

// A property that is cut off inside an image reads as no icons, so it counts as not there yet and
// the wait goes on.
std::vector<platform::IconImage> awaitWindowIcons(Display* display, Window window, size_t count,
                                                  int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::vector<platform::IconImage> icons = windowIcons(display, window);
    while (icons.size() < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        icons = windowIcons(display, window);
    }
    return icons;
}

namespace {

// Waits for the requestor to delete `property`, its sign for the next piece.
void waitForDeletion(Display* display, Window requestor, Atom property) {
    // This blocks without a time limit. Other property changes are taken off the queue and
    // dropped, among them the new-value events caused by the owner's own writes.
    for (;;) {
        XEvent event;
        XWindowEvent(display, requestor, PropertyChangeMask, &event);
        if (event.xproperty.atom == property && event.xproperty.state == PropertyDelete) return;
    }
}

void sendInPieces(Display* display, const XSelectionRequestEvent& request, Atom type,
                  const std::string& data, size_t chunk, int pause) {
    // Deletions must be watched before the INCR marker is written and announced; a requestor quick
    // to delete it would otherwise go unnoticed and the transfer would hang. `chunk` must not be
    // 0, as the first piece would then be the empty one that ends it.
    XSelectInput(display, request.requestor, PropertyChangeMask);
    long size = static_cast<long>(data.size());
    XChangeProperty(display, request.requestor, request.property,
                    XInternAtom(display, "INCR", False), 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&size), 1);
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = request.property;
    XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(display);
    // Each piece, then an empty one that ends the transfer.
    for (size_t offset = 0;; offset += chunk) {
        waitForDeletion(display, request.requestor, request.property);
        if (pause > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        // Ten bytes in chunks of 4 go as 4, 4, 2 and 0. The comparison comes first because the
        // unsigned subtraction would wrap once the offset, 12 here, is past the end.
        const size_t length = offset < data.size() ? std::min(chunk, data.size() - offset) : 0;
        XChangeProperty(display, request.requestor, request.property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data() + offset),
                        static_cast<int>(length));
        XFlush(display);
        if (length == 0) break;
    }
    XSelectInput(display, request.requestor, NoEventMask);
}

}  // namespace

// The child opens its own connection after the fork, takes the selection and writes one byte to
// the pipe; the parent returns its pid only after reading that byte, and -1 otherwise. The child
// never returns from this function, and stopping it is up to the caller.
pid_t startSelectionOwner(const std::string& displayName, const char* selection,
                          const std::string& utf8, size_t chunk, int pause) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t pid = fork();
    if (pid != 0) {
        // Without this close the parent would hold a write end itself, and its read would block
        // forever if the child died before reporting.
        close(ready[1]);
        char signal = 0;
        const bool owns = pid > 0 && read(ready[0], &signal, 1) == 1;
        close(ready[0]);
        return owns ? pid : -1;
    }
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    close(ready[0]);
    // A requestor may go away in the middle of a transfer.
    Display* peer = openObserver(displayName);
    // _exit skips the exit handlers and buffered output that the child inherited from the test
    // process.
    if (!peer) _exit(2);
    const Window window = XCreateSimpleWindow(peer, DefaultRootWindow(peer), 0, 0, 1, 1, 0, 0, 0);
    const Atom name = XInternAtom(peer, selection, False);
    const Atom utf8String = XInternAtom(peer, "UTF8_STRING", False);
    XSetSelectionOwner(peer, name, window, CurrentTime);
    // The server must have recorded the new owner before the parent is told, or a request from the
    // parent's connection could overtake it.
    XSync(peer, False);
    if (write(ready[1], "r", 1) != 1) _exit(3);
    for (;;) {
        XEvent event;
        XNextEvent(peer, &event);
        if (event.type != SelectionRequest) continue;
        const XSelectionRequestEvent& request = event.xselectionrequest;
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        // A property of None is a refusal, and it stands for targets other than UTF8_STRING.
        reply.property = None;
        if (request.target == utf8String && chunk > 0) {
            // sendInPieces sends its own notification, so the one below must be skipped.
            sendInPieces(peer, request, utf8String, utf8, chunk, pause);
            continue;
        }
        if (request.target == utf8String) {
            XChangeProperty(peer, request.requestor, request.property, utf8String, 8,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(utf8.data()),
                            static_cast<int>(utf8.size()));
            reply.property = request.property;
        }
        XSendEvent(peer, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        XFlush(peer);
    }
}

// `utf8` changes only when true is returned. If nobody owns the selection, the server itself
// answers with property None, which gives false without waiting for the deadline. An empty text
// counts as served, since Xlib returns a buffer even for a property of length zero.
bool requestSelection(Display* display, const char* selection, std::string& utf8) {
    const Window requestor =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom property = XInternAtom(display, "REQUESTED", False);
    XConvertSelection(display, XInternAtom(display, selection, False),
                      XInternAtom(display, "UTF8_STRING", False), property, requestor, CurrentTime);
    XSync(display, False);
    bool answered = false;
    XEvent reply;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // SelectionNotify needs no event mask. Polling lets the deadline end the wait when an owner
    // never answers, where a blocking read would hang.
    while (!(answered = XCheckTypedWindowEvent(display, requestor, SelectionNotify, &reply)) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    bool served = false;
    if (answered && reply.xselection.property != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, requestor, property, 0, 65536, True, AnyPropertyType, &type,
                               &format, &count, &after, &data) == Success &&
            data) {
            utf8.assign(reinterpret_cast<char*>(data), count);
            served = true;
            XFree(data);
        }
    }
    XDestroyWindow(display, requestor);
    XSync(display, False);
    return served;
}

void setResources(Display* display, const char* resources) {
    const Window root = DefaultRootWindow(display);
    const Atom property = XInternAtom(display, "RESOURCE_MANAGER", False);
    if (resources == nullptr)
        XDeleteProperty(display, root, property);
    else
        XChangeProperty(display, root, property, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(resources),
                        static_cast<int>(std::strlen(resources)));
    XSync(display, False);
}

}  // namespace x11test
