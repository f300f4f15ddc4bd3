// The module's entry: ATK's hooks for the application's root, the ATK bridge to AT-SPI on
// the accessibility bus, the program's changes turned into ATK signals, and the GLib main
// context the bridge uses, served from the layer's own wait for events.
#include <atk-bridge.h>

#include <string>

#include "accessibility_export.h"
#include "key_events.h"
#include "objects.h"

namespace platform {
namespace a11y {

namespace {

// Made once in openAtkBridge and lent to ATK by getRoot; the reference that keeps it alive is the
// one held by the table behind objectFor.
AtkObject* applicationObject = nullptr;
ProgramTree* programTree = nullptr;

AtkObject* getRoot() {
    return applicationObject;
}

const gchar* getToolkitName() {
    return "loQuarn";
}

const gchar* getToolkitVersion() {
    return LOQUARN_VERSION;
}

// The bridge starts passing ATK's signals on only once a screen reader listens, which may be
// long after the window came up: it is told then where the user is. An idle callback, since
// the bridge adds its key listener before it has connected all of its signals.
gboolean greetScreenReader(gpointer) {
    programTree->announceWhereFocusIs();
    return G_SOURCE_REMOVE;
}

void listenerAdded() {
    // Only queues the greeting. It runs when the bridge's dispatch next serves the main context,
    // by which time the listener's registration has returned.
    g_idle_add(greetScreenReader, nullptr);
}

// Takes one state bit at a time; a value that is no single State, such as two bits together, gives
// ATK_STATE_INVALID. Enabled has a second ATK state, which stateChanged sends itself. The pairs
// here must agree with the table in refStateSet, or a change would be announced under another
// state than a query shows.
AtkStateType atkState(State state) {
    switch (state) {
        case Visible:
            return ATK_STATE_VISIBLE;
        case Showing:
            return ATK_STATE_SHOWING;
        case Enabled:
            return ATK_STATE_ENABLED;
        case Focusable:
            return ATK_STATE_FOCUSABLE;
        case Focused:
            return ATK_STATE_FOCUSED;
        case Active:
            return ATK_STATE_ACTIVE;
        case Editable:
            return ATK_STATE_EDITABLE;
        case SingleLine:
            return ATK_STATE_SINGLE_LINE;
        case MultiLine:
            return ATK_STATE_MULTI_LINE;
        case Default:
            return ATK_STATE_DEFAULT;
        case Modal:
            return ATK_STATE_MODAL;
        case Resizable:
            return ATK_STATE_RESIZABLE;
        case Iconified:
            return ATK_STATE_ICONIFIED;
        case Selectable:
            return ATK_STATE_SELECTABLE;
        case Selected:
            return ATK_STATE_SELECTED;
        case SelectableText:
            return ATK_STATE_SELECTABLE_TEXT;
    }
    return ATK_STATE_INVALID;
}

// A text-insert or text-remove signal: where the change is and how many characters, then
// the characters in UTF-8.
void emitTextChange(NodeId node, const char* signal, int offset, const std::string& text) {
    AtkObject* object = objectFor(node);
    // The check is also false for null, which objectFor gives for node 0. The length sent is
    // text.size(), since the layer's text has one byte for each character; a character outside
    // ASCII takes more bytes after toUtf8 but still counts as one.
    if (ATK_IS_TEXT(object))
        g_signal_emit_by_name(object, signal, offset, static_cast<gint>(text.size()),
                              toUtf8(text).c_str());
}

class AtkBridge final : public Bridge {
  public:
    // GLib lets only the thread that owns a context prepare, query, check and dispatch it. The
    // bridge owns it from here to its destructor, so it must be made, served and destroyed on one
    // thread.
    AtkBridge() : context_(g_main_context_default()) { g_main_context_acquire(context_); }
    ~AtkBridge() override { g_main_context_release(context_); }
    AtkBridge(const AtkBridge&) = delete;
    AtkBridge& operator=(const AtkBridge&) = delete;

    void childAdded(NodeId parent, int index, NodeId child) override {
        g_signal_emit_by_name(objectFor(parent), "children-changed::add", index, objectFor(child));
    }
    // The child's object is still needed for the signal, so this has to come before nodeGone for
    // the child. After nodeGone, objectFor would make a fresh object for a node that no longer
    // exists.
    void childRemoved(NodeId parent, int index, NodeId child) override {
        g_signal_emit_by_name(objectFor(parent), "children-changed::remove", index,
                              objectFor(child));
    }
    void stateChanged(NodeId node, State state, bool on) override {
        atk_object_notify_state_change(objectFor(node), atkState(state), on);
        // ATK tells a widget that is enabled from one that reacts to the user; the program has one
        // state for both, so the two ATK states change together.
        if (state == Enabled)
            atk_object_notify_state_change(objectFor(node), ATK_STATE_SENSITIVE, on);
    }
    void nameChanged(NodeId node) override {
        g_object_notify(G_OBJECT(objectFor(node)), "accessible-name");
    }
    void textInserted(NodeId node, int offset, const std::string& text) override {
        emitTextChange(node, "text-insert", offset, text);
    }
    void textRemoved(NodeId node, int offset, const std::string& text) override {
        emitTextChange(node, "text-remove", offset, text);
    }
    void caretMoved(NodeId node, int offset) override {
        AtkObject* object = objectFor(node);
        // The text signals exist only on types with the text interface, and GLib warns when asked
        // to emit an unknown one.
        if (ATK_IS_TEXT(object)) g_signal_emit_by_name(object, "text-caret-moved", offset);
    }
    void selectionChanged(NodeId node) override {
        AtkObject* object = objectFor(node);
        if (ATK_IS_TEXT(object)) g_signal_emit_by_name(object, "text-selection-changed");
    }
    void childSelectionChanged(NodeId node) override {
        AtkObject* object = objectFor(node);
        if (ATK_IS_SELECTION(object)) g_signal_emit_by_name(object, "selection-changed");
    }
    void windowActivated(NodeId node, bool active) override {
        AtkObject* object = objectFor(node);
        // The state change goes out for whatever node is named, the activate or deactivate signal
        // only for objects with ATK's window interface.
        atk_object_notify_state_change(object, ATK_STATE_ACTIVE, active);
        if (ATK_IS_WINDOW(object))
            g_signal_emit_by_name(object, active ? "activate" : "deactivate");
    }
    void descriptionChanged(NodeId node) override {
        g_object_notify(G_OBJECT(objectFor(node)), "accessible-description");
    }
    bool keyEvent(const Event& event) override { return tellKeyListeners(event); }
    void nodeGone(NodeId node) override { forgetObject(node); }

    // One iteration of the main context, split around the layer's poll.
    void prepare(std::vector<pollfd>& fds, int& timeoutMs) override {
        gboolean ready = g_main_context_prepare(context_, &priority_);
        gint timeout = -1;
        gint count = 0;
        // The query returns how many descriptors there are even when they don't fit. With room for
        // 8 and 11 needed, the first call returns 11, the array grows to 11, and the second call
        // fills it and ends the loop.
        while ((count = g_main_context_query(context_, priority_, &timeout, polled_.data(),
                                             static_cast<gint>(polled_.size()))) >
               static_cast<gint>(polled_.size()))
            polled_.resize(static_cast<size_t>(count));
        polledCount_ = count;
        for (gint i = 0; i < count; ++i) {
            const GPollFD& entry = polled_[static_cast<size_t>(i)];
            fds.push_back(pollfd{entry.fd, static_cast<short>(entry.events), 0});
        }
        // A source that is ready already must not wait for the poll to time out.
        if (ready) timeout = 0;
        // A negative timeout means no limit on either side. A caller's 500 with GLib's 200 becomes
        // 200; a caller's -1 with 200 becomes 200; GLib's -1 leaves the caller's value alone.
        if (timeout >= 0 && (timeoutMs < 0 || timeout < timeoutMs)) timeoutMs = timeout;
    }

    // Expects the results of the last prepare, with `fds` at the first descriptor it added and in
    // the same order, since they are matched by index alone. Returns true only when a source was
    // ready and its callbacks have run.
    bool dispatch(pollfd* fds, size_t count) override {
        for (size_t i = 0; i < count && i < static_cast<size_t>(polledCount_); ++i)
            polled_[i].revents = static_cast<gushort>(fds[i].revents);
        if (!g_main_context_check(context_, priority_, polled_.data(), polledCount_)) return false;
        g_main_context_dispatch(context_);
        return true;
    }

  private:
    GMainContext* context_;
    gint priority_ = 0;
    std::vector<GPollFD> polled_ = std::vector<GPollFD>(8);
    gint polledCount_ = 0;
};

std::unique_ptr<Bridge> openAtkBridge(ProgramTree& tree, std::string&) {
    auto bridge = std::make_unique<AtkBridge>();
    programTree = &tree;
    setTree(&tree);
    AtkUtilClass* util = ATK_UTIL_CLASS(g_type_class_ref(ATK_TYPE_UTIL));
    util->get_root = getRoot;
    util->get_toolkit_name = getToolkitName;
    util->get_toolkit_version = getToolkitVersion;
    provideKeyListeners(util, listenerAdded);
    applicationObject = objectFor(tree.root());
    return bridge;
}

// ATK's bridge finds the bus at AT_SPI_BUS_ADDRESS and registers there, waiting for the
// bus's answers; the program calls this on a thread of its own and leaves GLib alone
// meanwhile. It reads nothing of the program's tree: the application object is made.
bool connectAtkBridge(Bridge&, std::string& error) {
    if (atk_bridge_adaptor_init(nullptr, nullptr) == 0) return true;
    error = "the accessibility bus cannot be reached";
    return false;
}

// The bus went away: ATK's bridge lets go of its connection and its registrations, so that
// it can connect again to the next bus.
void disconnectAtkBridge(Bridge&) {
    atk_bridge_adaptor_cleanup();
    forgetBusIds();
}

}  // namespace

}  // namespace a11y
}  // namespace platform

extern "C" __attribute__((visibility("default"))) int loquarnOpenAccessibility(
    const LoquarnAccessibleTree* tree, const LoquarnAccessibilityBridge** bridge, char* error,
    size_t size) noexcept {
    return platform::a11y::exportAccessibility(platform::a11y::openAtkBridge, tree, bridge, error,
                                               size, platform::a11y::connectAtkBridge,
                                               platform::a11y::disconnectAtkBridge);
}
