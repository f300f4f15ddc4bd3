// Another program's side of a selection, as a hostile or broken one would play it, through
// wlroots' data control protocol (which needs no window and no keyboard focus):
//
//   own [--primary] TYPE HOW   owns the clipboard (or the primary selection), offering
//                              only TYPE, and answers each paste as HOW says:
//                                text:TEXT        TEXT, then the end
//                                stall            nothing, and the pipe held open
//                                trickle:TEXT:MS  TEXT a byte every MS milliseconds
//                                endless          '7's for as long as they are read
//                                size:BYTES       BYTES '7's, then the end
//   hold-pipes COUNT           asks for the clipboard COUNT times, each through a pipe
//                              it has filled itself and never reads
//
// Says "ready" on standard output once the compositor has taken it in, then "asked" for
// each paste it is asked for, and stays until killed or, as an owner, until another takes
// the selection: it says "cancelled" then.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace {

wl_seat* seat = nullptr;
zwlr_data_control_manager_v1* manager = nullptr;
std::string how;
std::vector<int> heldPipes;

void globalAdded(void*, wl_registry* registry, uint32_t name, const char* interface,
                 uint32_t version) {
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat)
        seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0)
        manager = static_cast<zwlr_data_control_manager_v1*>(wl_registry_bind(
            registry, name, &zwlr_data_control_manager_v1_interface, version < 2 ? version : 2));
}

void globalRemoved(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener = {globalAdded, globalRemoved};

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t done = write(fd, data, size);
        if (done <= 0) return false;
        data += done;
        size -= static_cast<size_t>(done);
    }
    return true;
}

// Answers one paste in a process of its own, so that a slow answer holds up no other.
void answer(int fd) {
    std::printf("asked\n");
    std::fflush(stdout);
    if (how == "stall") {
        heldPipes.push_back(fd);
        return;
    }
    const pid_t child = fork();
    if (child != 0) {
        close(fd);
        return;
    }
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (how.rfind("text:", 0) == 0) {
        const std::string text = how.substr(5);
        writeAll(fd, text.data(), text.size());
    } else if (how.rfind("trickle:", 0) == 0) {
        const size_t colon = how.rfind(':');
        const std::string text = how.substr(8, colon - 8);
        const long pause = std::atol(how.c_str() + colon + 1);
        for (char c : text) {
            if (!writeAll(fd, &c, 1)) break;
            usleep(static_cast<useconds_t>(pause * 1000));
        }
    } else {
        const bool endless = how == "endless";
        size_t left = endless ? 0 : std::strtoull(how.c_str() + 5, nullptr, 10);
        const std::string block(1 << 16, '7');
        while (endless || left > 0) {
            const size_t piece = endless || left > block.size() ? block.size() : left;
            if (!writeAll(fd, block.data(), piece)) break;
            left -= endless ? 0 : piece;
        }
    }
    _exit(0);
}

const zwlr_data_control_source_v1_listener sourceListener = {
    [](void*, zwlr_data_control_source_v1*, const char*, int32_t fd) { answer(fd); },
    [](void*, zwlr_data_control_source_v1*) {
        std::printf("cancelled\n");
        std::fflush(stdout);
        _exit(0);
    },
};

// The offer of the clipboard that the device names, with its types.
zwlr_data_control_offer_v1* clipboard = nullptr;
zwlr_data_control_offer_v1* offered = nullptr;
std::vector<std::string> types;

const zwlr_data_control_offer_v1_listener offerListener = {
    [](void*, zwlr_data_control_offer_v1*, const char* type) { types.push_back(type); },
};

const zwlr_data_control_device_v1_listener deviceListener = {
    [](void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
        offered = offer;
        types.clear();
        zwlr_data_control_offer_v1_add_listener(offer, &offerListener, nullptr);
    },
    [](void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
        clipboard = offer;
    },
    [](void*, zwlr_data_control_device_v1*) {},
    [](void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) {},
};

int own(wl_display* display, bool primary, const char* type) {
    zwlr_data_control_device_v1* device =
        zwlr_data_control_manager_v1_get_data_device(manager, seat);
    zwlr_data_control_source_v1* source = zwlr_data_control_manager_v1_create_data_source(manager);
    zwlr_data_control_source_v1_add_listener(source, &sourceListener, nullptr);
    zwlr_data_control_source_v1_offer(source, type);
    if (primary)
        zwlr_data_control_device_v1_set_primary_selection(device, source);
    else
        zwlr_data_control_device_v1_set_selection(device, source);
    wl_display_roundtrip(display);
    return 0;
}

int holdPipes(wl_display* display, int count) {
    zwlr_data_control_device_v1* device =
        zwlr_data_control_manager_v1_get_data_device(manager, seat);
    zwlr_data_control_device_v1_add_listener(device, &deviceListener, nullptr);
    wl_display_roundtrip(display);
    if (!clipboard || types.empty()) {
        std::fprintf(stderr, "selection-peer: nothing on the clipboard\n");
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return 1;
        const std::string filler(4096, 'x');
        while (write(fds[1], filler.data(), filler.size()) > 0) {
        }
        zwlr_data_control_offer_v1_receive(clipboard, types.front().c_str(), fds[1]);
        heldPipes.push_back(fds[0]);
        heldPipes.push_back(fds[1]);
    }
    wl_display_roundtrip(display);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGCHLD, SIG_IGN);
    std::vector<std::string> arguments(argv + 1, argv + argc);
    bool primary = false;
    if (arguments.size() > 1 && arguments[1] == "--primary") {
        primary = true;
        arguments.erase(arguments.begin() + 1);
    }
    const bool owning = arguments.size() == 3 && arguments[0] == "own";
    const bool holding = arguments.size() == 2 && arguments[0] == "hold-pipes";
    if (!owning && !holding) {
        std::fprintf(stderr, "usage: selection-peer own [--primary] TYPE HOW | hold-pipes COUNT\n");
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "selection-peer: no compositor\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, nullptr);
    wl_display_roundtrip(display);
    if (!seat || !manager) {
        std::fprintf(stderr, "selection-peer: the compositor has no data control\n");
        return 1;
    }
    if (owning) how = arguments[2];
    const int status = owning ? own(display, primary, arguments[1].c_str())
                              : holdPipes(display, std::atoi(arguments[1].c_str()));
    if (status != 0) return status;
    std::printf("ready\n");
    std::fflush(stdout);
    while (wl_display_dispatch(display) >= 0) {
    }
    return 0;
}
