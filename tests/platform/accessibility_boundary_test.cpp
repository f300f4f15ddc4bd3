// The boundary between the program and the accessibility module: each carries its own C++
// runtime, so an exception that crossed would end the process. Whatever the module's bridge
// or the program's tree throws is caught on its own side, reported, and answered.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "accessibility_import.h"

namespace {

using platform::a11y::NodeId;
using platform::a11y::Origin;
using platform::a11y::Role;

// A tree each of whose calls throws, counting them.
class ThrowingTree final : public platform::a11y::Tree {
  public:
    NodeId root() override { fail("root"); }
    NodeId parent(NodeId) override { fail("parent"); }
    std::vector<NodeId> children(NodeId) override { fail("children"); }
    Role role(NodeId) override { fail("role"); }
    std::string name(NodeId) override { fail("name"); }
    uint32_t states(NodeId) override { fail("states"); }
    bool liveRegion(NodeId) override { fail("liveRegion"); }
    platform::Rect extents(NodeId, Origin) override { fail("extents"); }
    bool grabFocus(NodeId) override { fail("grabFocus"); }
    NodeId labelledBy(NodeId) override { fail("labelledBy"); }
    NodeId labelFor(NodeId) override { fail("labelFor"); }
    std::string description(NodeId) override { fail("description"); }
    NodeId describedBy(NodeId) override { fail("describedBy"); }
    std::string actionName(NodeId) override { fail("actionName"); }
    bool doAction(NodeId) override { fail("doAction"); }
    bool hasText(NodeId) override { fail("hasText"); }
    std::string text(NodeId) override { fail("text"); }
    int caret(NodeId) override { fail("caret"); }
    bool selection(NodeId, int&, int&) override { fail("selection"); }
    platform::Rect characterExtents(NodeId, int, Origin) override { fail("characterExtents"); }
    int offsetAt(NodeId, int, int, Origin) override { fail("offsetAt"); }
    bool setCaret(NodeId, int) override { fail("setCaret"); }
    bool setSelection(NodeId, int, int) override { fail("setSelection"); }
    bool insertText(NodeId, int&, const std::string&) override { fail("insertText"); }
    bool deleteText(NodeId, int, int) override { fail("deleteText"); }
    bool setText(NodeId, const std::string&) override { fail("setText"); }
    bool copyText(NodeId, int, int) override { fail("copyText"); }
    bool cutText(NodeId, int, int) override { fail("cutText"); }
    bool pasteText(NodeId, int) override { fail("pasteText"); }

    int calls = 0;

  private:
    [[noreturn]] void fail(const char* call) {
        ++calls;
        throw std::runtime_error(std::string("thrown in ") + call);
    }
};

class Boundary : public ::testing::Test {
  protected:
    std::unique_ptr<platform::a11y::Bridge> open(const char* mode, platform::a11y::Tree& tree,
                                                 std::string& error) {
        setenv("LOQUARN_TEST_ACCESSIBILITY", mode, 1);
        std::unique_ptr<platform::a11y::Bridge> bridge =
            platform::a11y::openAccessibilityModuleFile(LOQUARN_THROWING_ACCESSIBILITY, tree,
                                                        error);
        unsetenv("LOQUARN_TEST_ACCESSIBILITY");
        return bridge;
    }
    // Lives as long as the module may call it: for good.
    static ThrowingTree& tree() {
        static ThrowingTree kept;
        return kept;
    }
};

platform::Event keyDown() {
    platform::Event event;
    event.type = platform::Event::Type::KeyDown;
    event.keysym = 0x61;
    return event;
}

TEST_F(Boundary, AThrowWhileOpeningBecomesTheReason) {
    std::string error;
    EXPECT_FALSE(open("open", tree(), error));
    EXPECT_NE(error.find("thrown while opening"), std::string::npos) << error;
}

TEST_F(Boundary, ThrowsInTheModulesBridgeStayInTheModule) {
    std::string error;
    std::unique_ptr<platform::a11y::Bridge> bridge = open("calls", tree(), error);
    ASSERT_TRUE(bridge) << error;
    testing::internal::CaptureStderr();
    // Each call returns, with "nothing" for an answer.
    bridge->childAdded(1, 0, 2);
    bridge->childRemoved(1, 0, 2);
    bridge->stateChanged(2, platform::a11y::Focused, true);
    bridge->nameChanged(2);
    bridge->textInserted(2, 0, "text");
    bridge->textRemoved(2, 0, "text");
    bridge->caretMoved(2, 1);
    bridge->selectionChanged(2);
    bridge->childSelectionChanged(1);
    bridge->windowActivated(1, true);
    bridge->descriptionChanged(2);
    EXPECT_FALSE(bridge->keyEvent(keyDown()));
    bridge->nodeGone(2);
    // The bridge's wait adds nothing to the program's wait, and did no work.
    std::vector<pollfd> fds;
    int timeoutMs = -1;
    bridge->prepare(fds, timeoutMs);
    EXPECT_TRUE(fds.empty());
    EXPECT_FALSE(bridge->dispatch(fds.data(), 0));
    const std::string reported = testing::internal::GetCapturedStderr();
    for (const char* call : {"childAdded", "textInserted", "keyEvent", "nodeGone", "dispatch"})
        EXPECT_NE(reported.find(std::string("the accessibility module failed in ") + call +
                                ": thrown in " + call),
                  std::string::npos)
            << reported;
}

TEST_F(Boundary, ThrowsOfTheProgramsTreeStayInTheProgram) {
    std::string error;
    std::unique_ptr<platform::a11y::Bridge> bridge = open("tree", tree(), error);
    ASSERT_TRUE(bridge) << error;
    tree().calls = 0;
    testing::internal::CaptureStderr();
    // The module reads every part of the tree while it hears of a key; each read comes back
    // with "nothing", and the module says so.
    EXPECT_TRUE(bridge->keyEvent(keyDown()));
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_EQ(tree().calls, 29);
    for (const char* call : {"root", "children", "name", "selection", "insertText", "pasteText"})
        EXPECT_NE(reported.find(std::string("the program's accessible tree failed in ") + call +
                                ": thrown in " + call),
                  std::string::npos)
            << reported;
}

}  // namespace
