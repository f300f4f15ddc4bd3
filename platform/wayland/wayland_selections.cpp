// The clipboard through wl_data_device and the primary selection (middle-click paste)
// through its protocol: our texts offered in the types the X11 backend serves, other
// programs' texts read through a pipe. Both are served from the event loop, so also while
// a box's modal loop runs.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>

#include "keys.h"
#include "primary-selection-unstable-v1-client-protocol.h"
#include "wayland_display.h"

namespace platform {
namespace wayland {

namespace {

// How long a whole paste may take, from the request to the last byte.
constexpr auto selectionWait = std::chrono::seconds(2);

// setSelectionText offers these in this order and adds a bare text/plain after them. isUtf8Type
// accepts every one, so sendSelection answers them all in UTF-8; a name added here must pass that
// test too.
const char* const utf8Types[] = {"text/plain;charset=utf-8", "UTF8_STRING", "TEXT"};
// Offered only when the whole text has a Latin-1 form. The first entry is also the fallback
// typeToAsk looks for in other programs' offers.
const char* const latin1Types[] = {"STRING"};

// The cast to unsigned char is needed: std::tolower is undefined for the negative values a plain
// char may hold above 127.
std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A text of blanks alone gives "". Otherwise both searches must succeed: in " utf-8 " the first
// hit is 1 and the last 5, so 5 - 1 + 1 = 5 characters are kept.
std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A MIME type's type/subtype and charset, both in lower case, as they compare: neither
// depends on case, and the charset's value may be quoted.
void mimeParts(const std::string& type, std::string& essence, std::string& charset) {
    // `Text/Plain; Charset="UTF-8"` gives the essence text/plain and the charset utf-8. Without a
    // semicolon `end` is npos: substr then takes the whole string, and the loop below is skipped.
    size_t end = type.find(';');
    essence = lowered(trimmed(type.substr(0, end)));
    charset.clear();
    while (end != std::string::npos) {
        // Each pass takes the stretch from one semicolon to the next; the last one finds no
        // further semicolon, which ends the loop.
        const size_t start = end + 1;
        end = type.find(';', start);
        const std::string parameter =
            type.substr(start, end == std::string::npos ? end : end - start);
        const size_t equals = parameter.find('=');
        if (equals == std::string::npos ||
            lowered(trimmed(parameter.substr(0, equals))) != "charset")
            continue;
        std::string value = trimmed(parameter.substr(equals + 1));
        // The length test keeps a lone quote from counting as both the opening and the closing
        // one, where size() - 2 would wrap around.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // If the charset is given more than once, the last one wins.
        charset = lowered(value);
    }
}

// Plain text in UTF-8, by MIME type or by the X11 names XWayland's programs offer.
bool isUtf8Type(const std::string& type) {
    // The X11 names are matched exactly, case included, unlike the MIME types below.
    if (type == "UTF8_STRING" || type == "TEXT") return true;
    std::string essence;
    std::string charset;
    mimeParts(type, essence, charset);
    // Plain text without a charset is UTF-8 among Wayland programs.
    return essence == "text/plain" && (charset.empty() || charset == "utf-8");
}

// Stricter than isUtf8Type: the charset must be spelled out. typeToAsk uses it to prefer such a
// type over a bare text/plain or an X11 name.
bool isCanonicalUtf8Type(const std::string& type) {
    std::string essence;
    std::string charset;
    mimeParts(type, essence, charset);
    return essence == "text/plain" && charset == "utf-8";
}

// The type a paste asks for: UTF-8 first, as the X11 backend asks; Latin-1 when the owner
// has nothing else. Empty when it offers no text.
std::string typeToAsk(const std::vector<std::string>& types) {
    // The first UTF-8 type is kept until one that names its charset replaces it: from UTF8_STRING,
    // text/plain, text/plain;charset=utf-8 the third is chosen. The owner's own spelling is
    // returned, since the request must name a type as it was offered.
    std::string chosen;
    for (const std::string& type : types)
        if (isUtf8Type(type) && (chosen.empty() || isCanonicalUtf8Type(type))) chosen = type;
    if (chosen.empty())
        for (const std::string& type : types)
            if (type == latin1Types[0]) chosen = type;
    return chosen;
}

// `data` is the backend that each add_listener call below passes as `this`.
WaylandBackend* self(void* data) {
    return static_cast<WaylandBackend*>(data);
}

// The slots follow the protocol's event order, and unused ones need an empty function, because
// libwayland aborts on an event whose handler is null. The two here concern drag actions only.
const wl_data_offer_listener dataOfferListener = {
    [](void* data, wl_data_offer* offer, const char* type) {
        self(data)->mimeOffered(offer, type);
    },
    [](void*, wl_data_offer*, uint32_t) {},
    [](void*, wl_data_offer*, uint32_t) {},
};

const zwp_primary_selection_offer_v1_listener primaryOfferListener = {
    [](void* data, zwp_primary_selection_offer_v1* offer, const char* type) {
        self(data)->mimeOffered(offer, type);
    },
};

// An offer is announced first, then its types arrive, and only then does an enter or selection
// event tell whether it belongs to a drag or to the clipboard.
const wl_data_device_listener dataDeviceListener = {
    [](void* data, wl_data_device*, wl_data_offer* offer) { self(data)->clipboardOffered(offer); },
    // Drags are not taken: their offers go at once.
    [](void* data, wl_data_device*, uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t,
       wl_data_offer* offer) {
        // A drag may come without an offer. The map entry goes together with the offer, because a
        // later offer could get the same address and would inherit the old types.
        if (!offer) return;
        self(data)->offerTypes_.erase(offer);
        wl_data_offer_destroy(offer);
    },
    [](void*, wl_data_device*) {},
    [](void*, wl_data_device*, uint32_t, wl_fixed_t, wl_fixed_t) {},
    [](void*, wl_data_device*) {},
    [](void* data, wl_data_device*, wl_data_offer* offer) { self(data)->clipboardChanged(offer); },
};

const zwp_primary_selection_device_v1_listener primaryDeviceListener = {
    [](void* data, zwp_primary_selection_device_v1*, zwp_primary_selection_offer_v1* offer) {
        self(data)->primaryOffered(offer);
    },
    [](void* data, zwp_primary_selection_device_v1*, zwp_primary_selection_offer_v1* offer) {
        self(data)->primaryChanged(offer);
    },
};

// Only the send and cancelled events matter: the sources made here become selections and are never
// dragged.
const wl_data_source_listener dataSourceListener = {
    [](void*, wl_data_source*, const char*) {},
    [](void* data, wl_data_source*, const char* type, int32_t fd) {
        self(data)->sendSelection(Selection::Clipboard, type, fd);
    },
    [](void* data, wl_data_source*) { self(data)->selectionCancelled(Selection::Clipboard); },
    [](void*, wl_data_source*) {},
    [](void*, wl_data_source*) {},
    [](void*, wl_data_source*, uint32_t) {},
};

const zwp_primary_selection_source_v1_listener primarySourceListener = {
    [](void* data, zwp_primary_selection_source_v1*, const char* type, int32_t fd) {
        self(data)->sendSelection(Selection::Primary, type, fd);
    },
    [](void* data, zwp_primary_selection_source_v1*) {
        self(data)->selectionCancelled(Selection::Primary);
    },
};

}  // namespace

// Each selection works without the other. One whose manager or seat is absent keeps a null device,
// on which setSelectionText returns early.
void WaylandBackend::startSelections() {
    if (dataDeviceManager_ && seat_) {
        dataDevice_ = wl_data_device_manager_get_data_device(dataDeviceManager_, seat_);
        wl_data_device_add_listener(dataDevice_, &dataDeviceListener, this);
    }
    if (primaryManager_ && seat_) {
        primaryDevice_ = zwp_primary_selection_device_manager_v1_get_device(primaryManager_, seat_);
        zwp_primary_selection_device_v1_add_listener(primaryDevice_, &primaryDeviceListener, this);
    }
}

// Offers and sources go before their devices, and the devices before the managers. Clearing the
// pointers makes later calls find no selection instead of a destroyed object.
void WaylandBackend::stopSelections() {
    dropOutgoing();
    if (clipboardOffer_) wl_data_offer_destroy(clipboardOffer_);
    if (primaryOffer_) zwp_primary_selection_offer_v1_destroy(primaryOffer_);
    if (clipboardSource_) wl_data_source_destroy(clipboardSource_);
    if (primarySource_) zwp_primary_selection_source_v1_destroy(primarySource_);
    if (dataDevice_) wl_data_device_destroy(dataDevice_);
    if (primaryDevice_) zwp_primary_selection_device_v1_destroy(primaryDevice_);
    if (dataDeviceManager_) wl_data_device_manager_destroy(dataDeviceManager_);
    if (primaryManager_) zwp_primary_selection_device_manager_v1_destroy(primaryManager_);
    clipboardOffer_ = nullptr;
    primaryOffer_ = nullptr;
    clipboardSource_ = nullptr;
    primarySource_ = nullptr;
    dataDevice_ = nullptr;
    primaryDevice_ = nullptr;
    dataDeviceManager_ = nullptr;
    primaryManager_ = nullptr;
}

void WaylandBackend::clipboardOffered(wl_data_offer* offer) {
    // Creates an empty type list, so the offer is known even if it names no type. The listener
    // must be set in this same event, before the offer's type events are dispatched, or they would
    // be lost.
    offerTypes_[offer];
    wl_data_offer_add_listener(offer, &dataOfferListener, this);
}

void WaylandBackend::primaryOffered(zwp_primary_selection_offer_v1* offer) {
    offerTypes_[offer];
    zwp_primary_selection_offer_v1_add_listener(offer, &primaryOfferListener, this);
}

// The untyped pointer lets one map serve both kinds of offer. The type is stored as a string of
// our own, as the event's text does not outlive the call.
void WaylandBackend::mimeOffered(void* offer, const char* type) {
    offerTypes_[offer].push_back(type);
}

// `offer` is null when the clipboard becomes empty; the old offer is then dropped all the same.
void WaylandBackend::clipboardChanged(wl_data_offer* offer) {
    if (clipboardOffer_ && clipboardOffer_ != offer) {
        offerTypes_.erase(clipboardOffer_);
        wl_data_offer_destroy(clipboardOffer_);
    }
    // selectionText compares this count across a read to notice a replaced offer. The pointer
    // alone would not do, since a new offer may reuse a destroyed one's address.
    if (clipboardOffer_ != offer) ++offerNumber_[static_cast<int>(Selection::Clipboard)];
    clipboardOffer_ = offer;
}

// The same steps as clipboardChanged, with the primary selection's own offer and count.
void WaylandBackend::primaryChanged(zwp_primary_selection_offer_v1* offer) {
    if (primaryOffer_ && primaryOffer_ != offer) {
        offerTypes_.erase(primaryOffer_);
        zwp_primary_selection_offer_v1_destroy(primaryOffer_);
    }
    if (primaryOffer_ != offer) ++offerNumber_[static_cast<int>(Selection::Primary)];
    primaryOffer_ = offer;
}

// Takes ownership of a selection with a fresh source. The text stays in Windows-1252 and is
// converted only when a program asks for it, in sendSelection.
void WaylandBackend::setSelectionText(Selection which, const std::string& text) {
    const int index = static_cast<int>(which);
    std::string latin1;
    const bool hasLatin1 = text::latin1FromWindows1252(text, latin1);
    if (which == Selection::Clipboard) {
        if (!dataDevice_) return;
        wl_data_source* source = wl_data_device_manager_create_data_source(dataDeviceManager_);
        wl_data_source_add_listener(source, &dataSourceListener, this);
        for (const char* type : utf8Types) wl_data_source_offer(source, type);
        wl_data_source_offer(source, "text/plain");
        // Without a full Latin-1 form the type is not offered, as sendSelection would have nothing
        // to send for it.
        if (hasLatin1)
            for (const char* type : latin1Types) wl_data_source_offer(source, type);
        // The compositor checks the serial against recent input, so it must come from a real
        // event, such as the button press pointerButton records.
        wl_data_device_set_selection(dataDevice_, source, inputSerial_);
        // The old source goes only after the new one is set, so the selection is not left empty in
        // between. Once it is destroyed, its cancelled event can no longer reach
        // selectionCancelled, which would drop the new source.
        if (clipboardSource_) wl_data_source_destroy(clipboardSource_);
        clipboardSource_ = source;
    } else {
        if (!primaryDevice_) return;
        zwp_primary_selection_source_v1* source =
            zwp_primary_selection_device_manager_v1_create_source(primaryManager_);
        zwp_primary_selection_source_v1_add_listener(source, &primarySourceListener, this);
        for (const char* type : utf8Types) zwp_primary_selection_source_v1_offer(source, type);
        zwp_primary_selection_source_v1_offer(source, "text/plain");
        if (hasLatin1)
            for (const char* type : latin1Types)
                zwp_primary_selection_source_v1_offer(source, type);
        zwp_primary_selection_device_v1_set_selection(primaryDevice_, source, inputSerial_);
        if (primarySource_) zwp_primary_selection_source_v1_destroy(primarySource_);
        primarySource_ = source;
    }
    ownedText_[index] = text;
    wl_display_flush(display_);
}

// Any type that is not UTF-8 is answered in Latin-1, or with no bytes if the text has no such
// form. The descriptor goes to serveText in every case, so the request is not left hanging here.
void WaylandBackend::sendSelection(Selection which, const char* type, int fd) {
    const std::string& text = ownedText_[static_cast<int>(which)];
    std::string data;
    if (isUtf8Type(type))
        data = text::utf8FromWindows1252(text);
    else if (!text::latin1FromWindows1252(text, data))
        data.clear();
    serveText(fd, std::move(data));
}

// Another owner has taken over. With the source gone, selectionText stops returning our text and
// asks the current offer instead.
void WaylandBackend::selectionCancelled(Selection which) {
    if (which == Selection::Clipboard && clipboardSource_) {
        wl_data_source_destroy(clipboardSource_);
        clipboardSource_ = nullptr;
    }
    if (which == Selection::Primary && primarySource_) {
        zwp_primary_selection_source_v1_destroy(primarySource_);
        primarySource_ = nullptr;
    }
    ownedText_[static_cast<int>(which)].clear();
}

bool WaylandBackend::selectionText(Selection which, std::string& text) {
    const int index = static_cast<int>(which);
    const bool clipboard = which == Selection::Clipboard;
    // While we own the selection, our text is returned as it was set, with no pipe and no
    // conversion.
    if (clipboard ? clipboardSource_ != nullptr : primarySource_ != nullptr) {
        text = ownedText_[index];
        return true;
    }
    if (!(clipboard ? clipboardOffer_ != nullptr : primaryOffer_ != nullptr) ||
        ownerStillSilent(which))
        return false;
    // One deadline for the whole paste, however slowly the owner sends.
    const auto deadline = Clock::now() + selectionWait;
    std::string chosen;
    std::string data;
    for (;;) {
        // Looked up anew on each pass: the offer may have been replaced and destroyed during the
        // read, or have become null if the selection was cleared.
        void* offer =
            clipboard ? static_cast<void*>(clipboardOffer_) : static_cast<void*>(primaryOffer_);
        if (!offer) return false;
        chosen = typeToAsk(offerTypes_[offer]);
        if (chosen.empty()) return false;
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return false;
        if (clipboard)
            wl_data_offer_receive(clipboardOffer_, chosen.c_str(), fds[1]);
        else
            zwp_primary_selection_offer_v1_receive(primaryOffer_, chosen.c_str(), fds[1]);
        // libwayland sends a duplicate of the write end, so ours is closed at once; while it
        // stayed open, the read would never see the end of the data.
        close(fds[1]);
        // Taken before the read, so that a change of offer during it shows in the comparison
        // below.
        const unsigned asked = offerNumber_[index];
        if (!readPipe(fds[0], data, deadline)) {
            // The read end is passed on here rather than closed, unlike after a successful read.
            abandonPaste(which, fds[0]);
            return false;
        }
        // An empty answer from an unchanged offer is a real empty selection: the loop ends and the
        // paste succeeds with empty text.
        close(fds[0]);
        // A compositor may put a new offer in place of the one asked before it read the
        // request, as sway does whenever a keyboard comes: it closes the pipe of a request
        // on the old offer unanswered. The new offer is asked then, within the same deadline.
        if (!data.empty() || offerNumber_[index] == asked || Clock::now() >= deadline) break;
    }
    // Characters without an 8-bit form come as NUL; the core refuses a paste that keeps one.
    text = isUtf8Type(chosen) ? text::windows1252FromUtf8(data) : text::windows1252FromLatin1(data);
    return true;
}

}  // namespace wayland
}  // namespace platform
