// An accessibility module whose bridge throws, built like the real one (its own C++ runtime,
// the same boundary code), for the test of that boundary. LOQUARN_TEST_ACCESSIBILITY says how:
// "open" throws while opening, "calls" throws in every call of the bridge, "tree" reads the
// program's tree in keyEvent and answers whether every call came back with "nothing".
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "accessibility_export.h"

namespace {

using platform::a11y::NodeId;
using platform::a11y::Origin;
using platform::a11y::Role;

// Each override calls fail first, so in throwing mode nothing after that call runs. Otherwise the
// notifications do nothing, and the calls that return or fill in something give simple answers.
class ThrowingBridge : public platform::a11y::Bridge {
  public:
    // Keeps a reference to the tree, which must outlive the bridge.
    ThrowingBridge(platform::a11y::ProgramTree& tree, bool throws) : tree_(tree), throws_(throws) {}
    void childAdded(NodeId, int, NodeId) override { fail("childAdded"); }
    void childRemoved(NodeId, int, NodeId) override { fail("childRemoved"); }
    void stateChanged(NodeId, platform::a11y::State, bool) override { fail("stateChanged"); }
    void nameChanged(NodeId) override { fail("nameChanged"); }
    void textInserted(NodeId, int, const std::string&) override { fail("textInserted"); }
    void textRemoved(NodeId, int, const std::string&) override { fail("textRemoved"); }
    void caretMoved(NodeId, int) override { fail("caretMoved"); }
    void selectionChanged(NodeId) override { fail("selectionChanged"); }
    void childSelectionChanged(NodeId) override { fail("childSelectionChanged"); }
    void windowActivated(NodeId, bool) override { fail("windowActivated"); }
    void descriptionChanged(NodeId) override { fail("descriptionChanged"); }
    // When throwing, this leaves before the tree is read; otherwise the result tells whether the
    // tree gave only empty answers.
    bool keyEvent(const platform::Event&) override {
        fail("keyEvent");
        return readsNothing();
    }
    void nodeGone(NodeId) override { fail("nodeGone"); }
    void prepare(std::vector<pollfd>& fds, int&) override {
        fail("prepare");
        // Reached only when not throwing, so a failed prepare adds no descriptor.
        fds.push_back(pollfd{0, POLLIN, 0});
    }
    bool dispatch(pollfd*, size_t) override {
        fail("dispatch");
        return true;
    }

  private:
    void fail(const char* call) const {
        if (throws_) throw std::runtime_error(std::string("thrown in ") + call);
    }
    // Every call of the tree, each answered as the boundary answers a failure.
    bool readsNothing() {
        platform::a11y::Tree& t = tree_;
        // Set to 1, which is neither 0 nor -1, so that a failed call writing a default into its
        // output arguments would be noticed.
        int start = 1, end = 1, position = 1;
        // The chain stops at the first answer that differs, so the calls after it are not made.
        // Empty values, 0, false and -1 stand for nothing, and Panel is the role that does.
        const bool nothing =
            t.root() == 0 && t.parent(1) == 0 && t.children(1).empty() &&
            t.role(1) == Role::Panel && t.name(1).empty() && t.states(1) == 0 && !t.liveRegion(1) &&
            t.extents(1, Origin::Screen).empty() && !t.grabFocus(1) && t.labelledBy(1) == 0 &&
            t.labelFor(1) == 0 && t.description(1).empty() && t.describedBy(1) == 0 &&
            t.actionName(1).empty() && !t.doAction(1) && !t.hasText(1) && t.text(1).empty() &&
            t.caret(1) == -1 && !t.selection(1, start, end) &&
            t.characterExtents(1, 0, Origin::Window).empty() &&
            t.offsetAt(1, 0, 0, Origin::Screen) == -1 && !t.setCaret(1, 0) &&
            !t.setSelection(1, 0, 1) && !t.insertText(1, position, "x") && !t.deleteText(1, 0, 1) &&
            !t.setText(1, "x") && !t.copyText(1, 0, 1) && !t.cutText(1, 0, 1) && !t.pasteText(1, 0);
        // Returns no answer to compare; what it shows is that the call comes back without an
        // exception.
        tree_.announceWhereFocusIs();
        return nothing && start == 1 && end == 1 && position == 1;
    }

    platform::a11y::ProgramTree& tree_;
    bool throws_;
};

std::unique_ptr<platform::a11y::Bridge> openThrowingBridge(platform::a11y::ProgramTree& tree,
                                                           std::string&) {
    // getenv gives null when the variable is unset, and a std::string must not be built from null.
    // Unset or any other mode yields a bridge that does not throw.
    const char* how = std::getenv("LOQUARN_TEST_ACCESSIBILITY");
    const std::string mode = how != nullptr ? how : "";
    // Thrown before a bridge exists, so the caller has none to release.
    if (mode == "open") throw std::runtime_error("thrown while opening");
    return std::make_unique<ThrowingBridge>(tree, mode == "calls");
}

}  // namespace

// C linkage and default visibility let the function be found by its plain name. Since it is
// noexcept, an exception that got past exportAccessibility would terminate the process.
extern "C" __attribute__((visibility("default"))) int loquarnOpenAccessibility(
    const LoquarnAccessibleTree* tree, const LoquarnAccessibilityBridge** bridge, char* error,
    size_t size) noexcept {
    return platform::a11y::exportAccessibility(openThrowingBridge, tree, bridge, error, size);
}
