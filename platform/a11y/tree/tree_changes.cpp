// The accessible tree as the bridge last heard of it, what changed since, the notes the window
// manager's hooks take, and the tree as the bridge reads it.
#include <algorithm>
#include <map>

#include "accessibility_core.h"
#include "controls.h"
#include "region.h"
#include "tree.h"
#include "tree_nodes.h"
#include "window.h"

namespace platform {
namespace a11y {

namespace {

// One object as last announced.
struct Node {
    Key key;
    NodeId parent = 0;
    std::vector<NodeId> children;
    Description description;
};

struct AccessibilityState {
    Bridge* bridge = nullptr;
    std::map<Key, NodeId> ids;
    std::map<NodeId, Node> nodes;
    NodeId nextId = 1;
    std::vector<HWND> focusSteps;  // since the last flush
    NodeId announcedFocus = 0;
    bool flushing = false;
    bool greeting = false;  // the next flush announces the active windows and the focus anew
    // While a flush tells the bridge, what went stays readable for it.
    const std::map<NodeId, Node>* departed = nullptr;
    std::map<HWND, DrawnText> drawn;
};

AccessibilityState& state() {
    static AccessibilityState s;
    return s;
}

const Key applicationKey{};

NodeId idFor(const Key& key) {
    AccessibilityState& s = state();
    auto it = s.ids.find(key);
    if (it != s.ids.end()) return it->second;
    NodeId id = s.nextId++;
    s.ids[key] = id;
    return id;
}

const Node* nodeOf(NodeId id) {
    AccessibilityState& s = state();
    auto it = s.nodes.find(id);
    if (it != s.nodes.end()) return &it->second;
    if (s.departed == nullptr) return nullptr;
    auto gone = s.departed->find(id);
    return gone == s.departed->end() ? nullptr : &gone->second;
}

// The key of a node that is still there, announced or not yet.
bool liveKey(NodeId id, Key& key) {
    if (const Node* node = nodeOf(id)) {
        key = node->key;
        return exists(key);
    }
    for (const auto& entry : state().ids)
        if (entry.second == id) {
            key = entry.first;
            return exists(key);
        }
    return false;
}

NodeId idOfWindow(HWND window) {
    if (window == nullptr) return 0;
    auto it = state().ids.find(Key{Key::Kind::Window, reinterpret_cast<uintptr_t>(window), 0, 0});
    return it == state().ids.end() ? 0 : it->second;
}

void collect(const Key& key, NodeId parent, std::map<NodeId, Node>& into) {
    NodeId id = idFor(key);
    Node node;
    node.key = key;
    node.parent = parent;
    node.description = describe(key);
    std::vector<Key> children = childrenOf(key);
    for (const Key& child : children) node.children.push_back(idFor(child));
    for (const Key& child : children) collect(child, id, into);
    // An entry field is described by the lines drawn right after it.
    for (size_t i = 0; i < node.children.size(); ++i) {
        Description& entry = into[node.children[i]].description;
        if (entry.role != Role::Entry) continue;
        for (size_t j = i + 1; j < node.children.size(); ++j) {
            const Node& line = into[node.children[j]];
            if (line.key.kind != Key::Kind::DrawnLine) break;
            if (!entry.description.empty()) entry.description += ' ';
            entry.description += line.description.text;
        }
    }
    into[id] = std::move(node);
}

// The states whose changes are announced as they are compared; focus is announced step by
// step from the notes SetFocus takes.
constexpr State comparedStates[] = {Visible,   Showing, Enabled, Active,    Editable,  SingleLine,
                                    MultiLine, Default, Modal,   Resizable, Iconified, Selected};

void announceText(Bridge& bridge, NodeId id, const std::string& before, const std::string& after) {
    size_t prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
        ++prefix;
    size_t suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    std::string removed = before.substr(prefix, before.size() - prefix - suffix);
    std::string inserted = after.substr(prefix, after.size() - prefix - suffix);
    if (!removed.empty()) bridge.textRemoved(id, static_cast<int>(prefix), removed);
    if (!inserted.empty()) bridge.textInserted(id, static_cast<int>(prefix), inserted);
}

void announceWholeText(Bridge& bridge, NodeId id, const std::string& before,
                       const std::string& after) {
    if (!before.empty()) bridge.textRemoved(id, 0, before);
    if (!after.empty()) bridge.textInserted(id, 0, after);
}

// The selected range of an entry field's text; empty as (0, 0) wherever the caret is.
std::pair<int, int> selected(const Description& d) {
    if (d.anchor == d.caret) return {0, 0};
    return {std::min(d.anchor, d.caret), std::max(d.anchor, d.caret)};
}

void announceChanges(Bridge& bridge, NodeId id, const Node& before, const Node& after) {
    const Description& was = before.description;
    const Description& now = after.description;
    if (was.name != now.name) bridge.nameChanged(id);
    for (State flag : comparedStates) {
        bool on = (now.states & flag) != 0;
        if (((was.states & flag) != 0) == on) continue;
        if (flag == Active)
            bridge.windowActivated(id, on);
        else
            bridge.stateChanged(id, flag, on);
    }
    if (now.hasText && was.text != now.text) {
        // An edit is told as what went out and what came in; a label's new text as a whole,
        // which is what a live region reads out.
        if (now.states & Editable)
            announceText(bridge, id, was.text, now.text);
        else
            announceWholeText(bridge, id, was.text, now.text);
    }
    if (now.hasText && now.caret >= 0 && was.caret != now.caret && (now.states & Editable) != 0)
        bridge.caretMoved(id, now.caret);
    if ((now.states & Editable) != 0 && selected(was) != selected(now)) bridge.selectionChanged(id);
}

std::vector<NodeId> selectedChildren(const std::map<NodeId, Node>& nodes, const Node& node) {
    std::vector<NodeId> selected;
    for (NodeId child : node.children) {
        auto it = nodes.find(child);
        if (it != nodes.end() && (it->second.description.states & Selected))
            selected.push_back(child);
    }
    return selected;
}

// The menu bar and the menus above the focus, where it was and where it goes, whose selected
// child changed, outermost first: a screen reader follows the bar to its new menu, then the
// menu to its item, and so says the menu's name before the item's. An open menu of the bar is
// followed through the bar's items, so its popup window, above neither, is left out.
void announceSelections(Bridge& bridge, NodeId focusWas, NodeId focusIs,
                        const std::map<NodeId, Node>& before, const std::map<NodeId, Node>& next) {
    std::vector<std::pair<size_t, NodeId>> above;  // (depth, node)
    auto climb = [&above](const std::map<NodeId, Node>& nodes, NodeId focus) {
        std::vector<NodeId> line;
        for (auto it = nodes.find(focus); it != nodes.end(); it = nodes.find(it->second.parent))
            line.push_back(it->first);
        for (size_t i = 0; i < line.size(); ++i) above.emplace_back(line.size() - i, line[i]);
    };
    climb(before, focusWas);
    climb(next, focusIs);
    std::sort(above.begin(), above.end());
    above.erase(std::unique(above.begin(), above.end()), above.end());
    for (const auto& entry : above) {
        auto now = next.find(entry.second);
        auto was = before.find(entry.second);
        if (now == next.end() || was == before.end()) continue;
        Role role = now->second.description.role;
        if (role != Role::MenuBar && role != Role::Menu && role != Role::PopupMenu) continue;
        if (selectedChildren(before, was->second) != selectedChildren(next, now->second))
            bridge.childSelectionChanged(entry.second);
    }
}

// Where the focus is now: in an open menu, or on the window with the keyboard focus.
NodeId focusNow(const AccessibilityState& s) {
    Key focus;
    auto known = focusKey(focus) ? s.ids.find(focus) : s.ids.end();
    return known != s.ids.end() ? known->second : 0;
}

// The focus as SetFocus moved it step by step, then where it is now: in an open menu, or on
// the window with the keyboard focus.
void announceFocus(Bridge& bridge, AccessibilityState& s, const std::map<NodeId, Node>& next) {
    std::vector<NodeId> steps;
    for (HWND step : s.focusSteps) steps.push_back(idOfWindow(step));
    s.focusSteps.clear();
    steps.push_back(focusNow(s));
    for (NodeId now : steps) {
        NodeId was = s.announcedFocus;
        if (now == was) continue;
        // An object that is already gone lost the focus with its going.
        if (was != 0 && next.count(was)) bridge.stateChanged(was, Focused, false);
        if (now != 0 && next.count(now)) bridge.stateChanged(now, Focused, true);
        s.announcedFocus = now;
    }
}

}  // namespace

const DrawnText& drawnTextOf(HWND window) {
    static const DrawnText none;
    auto it = state().drawn.find(window);
    return it != state().drawn.end() ? it->second : none;
}

void announceWhereFocusIs() {
    state().greeting = true;
    flushAccessibility();
}

void flushAccessibility() {
    AccessibilityState& s = state();
    if (s.bridge == nullptr || s.flushing) return;
    s.flushing = true;
    Bridge& bridge = *s.bridge;
    // The bridge's own work runs in the display's wait from here on.
    if (backend().waitSource() != &bridge) backend().setWaitSource(&bridge);

    // The bridge reads the new tree while it hears of the changes; what went stays readable.
    std::map<NodeId, Node> fresh;
    collect(applicationKey, 0, fresh);
    std::map<NodeId, Node> before = std::move(s.nodes);
    // The bridge's first flush finds the windows already there.
    bool first = before.empty() || s.greeting;
    s.greeting = false;
    if (first) s.announcedFocus = 0;
    s.nodes = std::move(fresh);
    s.departed = &before;
    const std::map<NodeId, Node>& next = s.nodes;

    // Objects that went: each announced once, from the parent that stays.
    for (auto& entry : before) {
        if (next.count(entry.first)) continue;
        NodeId parent = entry.second.parent;
        if (parent == 0 || !next.count(parent) || !before.count(parent)) continue;
        const std::vector<NodeId>& old = before.at(parent).children;
        int index = static_cast<int>(std::find(old.begin(), old.end(), entry.first) - old.begin());
        bridge.childRemoved(parent, index, entry.first);
    }
    // Objects that came (a window's own children come with it), then what changed in those
    // that stayed.
    std::vector<NodeId> added;
    for (auto& entry : next) {
        const Node& node = entry.second;
        if (!before.count(entry.first)) continue;
        for (size_t i = 0; i < node.children.size(); ++i) {
            NodeId child = node.children[i];
            auto was = before.find(child);
            if (was != before.end() && was->second.parent == entry.first) continue;
            bridge.childAdded(entry.first, static_cast<int>(i), child);
            added.push_back(child);
        }
    }
    std::vector<NodeId> described;
    for (auto& entry : next) {
        auto was = before.find(entry.first);
        if (was == before.end()) continue;
        announceChanges(bridge, entry.first, was->second, entry.second);
        if (was->second.description.description != entry.second.description.description)
            described.push_back(entry.first);
    }
    for (NodeId id : added) {
        const Node& node = next.at(id);
        const Description& d = node.description;
        // A line that appears is news too, read out like text that changed.
        if (node.key.kind == Key::Kind::DrawnLine && !d.text.empty())
            bridge.textInserted(id, 0, d.text);
        // A window that comes up active is activated.
        if (d.states & Active) bridge.windowActivated(id, true);
    }
    if (first)
        for (NodeId window : next.at(idFor(applicationKey)).children)
            if (next.at(window).description.states & Active) bridge.windowActivated(window, true);
    // Before the focus moves on: a screen reader reads a field's new description when it is
    // where the user is, and with the field when the focus comes back to it, not twice.
    for (NodeId id : described) bridge.descriptionChanged(id);
    announceSelections(bridge, s.announcedFocus, focusNow(s), before, next);
    announceFocus(bridge, s, next);

    for (auto& entry : before) {
        if (next.count(entry.first)) continue;
        s.ids.erase(entry.second.key);
        bridge.nodeGone(entry.first);
    }
    s.departed = nullptr;
    for (auto it = s.drawn.begin(); it != s.drawn.end();)
        it = IsWindow(it->first) ? std::next(it) : s.drawn.erase(it);
    s.flushing = false;
}

namespace {

void textDrawn(HWND window, const char* text, int length, const TextCells& cells,
               const Region& clip) {
    recordDrawnRun(state().drawn[window], text, length, cells, clip);
}

void areaFilled(HWND window, const Rect& area) {
    auto it = state().drawn.find(window);
    if (it != state().drawn.end()) eraseDrawnText(it->second, area);
}

void focusChanged(HWND focus) {
    state().focusSteps.push_back(focus);
}

// The screen reader hears of a key with the tree as it is.
bool keyEvent(const Event& event) {
    Bridge* bridge = state().bridge;
    if (bridge == nullptr) return false;
    flushAccessibility();
    return bridge->keyEvent(event);
}

void reset() {
    attachBridge(nullptr);
}

const Hooks windowManagerHooks{textDrawn, areaFilled,         focusChanged,
                               keyEvent,  flushAccessibility, reset};

}  // namespace

void attachBridge(Bridge* bridge) {
    state() = AccessibilityState{};
    state().bridge = bridge;
    setHooks(bridge != nullptr ? &windowManagerHooks : nullptr);
}

namespace {

// Edits go to the entry field as the keyboard's would: the caret placed, then characters.
void typeInto(HWND entry, const std::string& text) {
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) continue;  // would be a control key, not text
        SendMessageA(entry, WM_CHAR, byte, 1);
        if (!IsWindow(entry)) return;
    }
}

bool usableEntry(HWND entry) {
    Window* window = findWindow(entry);
    return window != nullptr && isShowing(window) && acceptsInput(window);
}

class LiveTree final : public Tree {
  public:
    NodeId root() override { return idFor(applicationKey); }
    NodeId parent(NodeId node) override {
        const Node* n = nodeOf(node);
        return n != nullptr ? n->parent : 0;
    }
    std::vector<NodeId> children(NodeId node) override {
        const Node* n = nodeOf(node);
        return n != nullptr ? n->children : std::vector<NodeId>();
    }
    Role role(NodeId node) override {
        if (const Node* n = nodeOf(node)) return n->description.role;
        Key key;
        return liveKey(node, key) ? describe(key).role : Role::Panel;
    }
    std::string name(NodeId node) override {
        Key key;
        return liveKey(node, key) ? describe(key).name : std::string();
    }
    uint32_t states(NodeId node) override {
        Key key;
        return liveKey(node, key) ? describe(key).states : 0;
    }
    bool liveRegion(NodeId node) override {
        const Node* n = nodeOf(node);
        return n != nullptr && n->key.kind == Key::Kind::DrawnLine;
    }
    Rect extents(NodeId node, Origin origin) override {
        Key key;
        if (!liveKey(node, key)) return {};
        return relative(key, screenExtents(key), origin);
    }
    NodeId labelledBy(NodeId node) override {
        const Node* n = nodeOf(node);
        if (n == nullptr || n->description.role != Role::Entry) return 0;
        const Node* parent = nodeOf(n->parent);
        if (parent == nullptr) return 0;
        auto at = std::find(parent->children.begin(), parent->children.end(), node);
        if (at == parent->children.begin() || at == parent->children.end()) return 0;
        const Node* before = nodeOf(*(at - 1));
        return before != nullptr && before->key.kind == Key::Kind::DrawnLine ? *(at - 1) : 0;
    }
    NodeId labelFor(NodeId node) override {
        const Node* n = nodeOf(node);
        const Node* parent = n != nullptr ? nodeOf(n->parent) : nullptr;
        if (parent == nullptr) return 0;
        auto at = std::find(parent->children.begin(), parent->children.end(), node);
        if (at == parent->children.end() || at + 1 == parent->children.end()) return 0;
        return labelledBy(*(at + 1)) == node ? *(at + 1) : 0;
    }
    std::string description(NodeId node) override {
        const Node* n = nodeOf(node);
        return n != nullptr ? n->description.description : std::string();
    }
    NodeId describedBy(NodeId node) override {
        const Node* n = nodeOf(node);
        const Node* parent = n != nullptr ? nodeOf(n->parent) : nullptr;
        if (parent == nullptr || n->description.role != Role::Entry) return 0;
        auto at = std::find(parent->children.begin(), parent->children.end(), node);
        if (at == parent->children.end() || at + 1 == parent->children.end()) return 0;
        const Node* after = nodeOf(*(at + 1));
        return after != nullptr && after->key.kind == Key::Kind::DrawnLine ? *(at + 1) : 0;
    }
    bool grabFocus(NodeId node) override {
        Key key;
        return liveKey(node, key) && after(focusOn(key));
    }
    std::string actionName(NodeId node) override {
        Key key;
        return liveKey(node, key) ? actionOf(key) : std::string();
    }
    bool doAction(NodeId node) override {
        Key key;
        return liveKey(node, key) && after(act(key));
    }
    bool hasText(NodeId node) override {
        Key key;
        return liveKey(node, key) && describe(key).hasText;
    }
    std::string text(NodeId node) override {
        Key key;
        return liveKey(node, key) ? describe(key).text : std::string();
    }
    int caret(NodeId node) override {
        Key key;
        return liveKey(node, key) ? describe(key).caret : -1;
    }
    bool selection(NodeId node, int& start, int& end) override {
        Key key;
        return liveKey(node, key) && selectionOf(key, start, end);
    }
    Rect characterExtents(NodeId node, int offset, Origin origin) override {
        Key key;
        if (!liveKey(node, key)) return {};
        return relative(key, characterBox(key, offset), origin);
    }
    int offsetAt(NodeId node, int x, int y, Origin origin) override {
        Key key;
        if (!liveKey(node, key)) return -1;
        int originX = 0, originY = 0;
        bool placed = windowOrigin(key, originX, originY);
        if (origin == Origin::Window && placed) {
            Rect onScreen = toDisplay(Rect{originX, originY, originX, originY}, 0, 0);
            x += onScreen.left;
            y += onScreen.top;
        }
        fromDisplay(x, y, originX, originY);
        return offsetAtPoint(key, x, y);
    }
    bool setCaret(NodeId node, int offset) override { return setSelection(node, offset, offset); }
    bool setSelection(NodeId node, int start, int end) override {
        HWND entry = entryFor(node);
        if (entry == nullptr || start < 0 || end < 0) return false;
        SendMessageA(entry, EM_SETSEL, static_cast<WPARAM>(start), end);
        return after(true);
    }
    bool insertText(NodeId node, int& position, const std::string& text) override {
        HWND entry = entryFor(node);
        if (entry == nullptr || !usableEntry(entry) || position < 0) return false;
        SendMessageA(entry, EM_SETSEL, static_cast<WPARAM>(position), position);
        typeInto(entry, text);
        EditView view;
        if (editView(entry, view)) position = static_cast<int>(view.caret);
        return after(true);
    }
    bool deleteText(NodeId node, int start, int end) override {
        HWND entry = entryFor(node);
        if (entry == nullptr || !usableEntry(entry) || start < 0) return false;
        if (end < 0) end = GetWindowTextLengthA(entry);
        if (end <= start) return true;
        SendMessageA(entry, EM_SETSEL, static_cast<WPARAM>(start), end);
        SendMessageA(entry, WM_CHAR, VK_BACK, 1);
        return after(true);
    }
    bool setText(NodeId node, const std::string& text) override {
        HWND entry = entryFor(node);
        if (entry == nullptr || !usableEntry(entry)) return false;
        SendMessageA(entry, EM_SETSEL, 0, -1);
        if (GetWindowTextLengthA(entry) > 0) SendMessageA(entry, WM_CHAR, VK_BACK, 1);
        typeInto(entry, text);
        return after(true);
    }
    bool copyText(NodeId node, int start, int end) override {
        return clipboardCommand(node, start, end, WM_COPY);
    }
    bool cutText(NodeId node, int start, int end) override {
        return clipboardCommand(node, start, end, WM_CUT);
    }
    bool pasteText(NodeId node, int position) override {
        return clipboardCommand(node, position, position, WM_PASTE);
    }

  private:
    // Announces what the step changed before the screen reader hears back.
    static bool after(bool done) {
        flushAccessibility();
        return done;
    }
    static HWND entryFor(NodeId node) {
        Key key;
        return liveKey(node, key) ? entryOf(key) : nullptr;
    }
    static Rect relative(const Key& key, Rect area, Origin origin) {
        if (area.empty()) return {};
        int x = 0, y = 0;
        bool placed = windowOrigin(key, x, y);
        Rect device = toDisplay(area, x, y);
        if (origin != Origin::Window || !placed) return device;
        Rect onScreen = toDisplay(Rect{x, y, x, y}, 0, 0);
        return device.offset(-onScreen.left, -onScreen.top);
    }
    bool clipboardCommand(NodeId node, int start, int end, UINT command) {
        HWND entry = entryFor(node);
        if (entry == nullptr || start < 0 || end < start) return false;
        if (command != WM_COPY && !usableEntry(entry)) return false;
        SendMessageA(entry, EM_SETSEL, static_cast<WPARAM>(start), end);
        SendMessageA(entry, command, 0, 0);
        return after(true);
    }
};

}  // namespace

Tree& accessibleTree() {
    static LiveTree tree;
    return tree;
}

}  // namespace a11y
}  // namespace platform
