// The accessibility module's side of its boundary (accessibility_module.h): the program's
// tree read through its table, and the module's bridge behind the table the program calls.
// Every call is caught on its own side, so nothing thrown leaves the module or enters it.
#pragma once

#include <memory>
#include <string>

#include "accessibility.h"
#include "accessibility_module.h"

namespace platform {
namespace a11y {

// The program's accessible tree, as the module's ATK objects read it.
class ProgramTree final : public Tree {
  public:
    explicit ProgramTree(const LoquarnAccessibleTree& table) : t_(table) {}

    NodeId root() override;
    NodeId parent(NodeId node) override;
    std::vector<NodeId> children(NodeId node) override;
    Role role(NodeId node) override;
    std::string name(NodeId node) override;
    uint32_t states(NodeId node) override;
    bool liveRegion(NodeId node) override;
    Rect extents(NodeId node, Origin origin) override;
    bool grabFocus(NodeId node) override;
    NodeId labelledBy(NodeId node) override;
    NodeId labelFor(NodeId node) override;
    std::string description(NodeId node) override;
    NodeId describedBy(NodeId node) override;
    std::string actionName(NodeId node) override;
    bool doAction(NodeId node) override;
    bool hasText(NodeId node) override;
    std::string text(NodeId node) override;
    int caret(NodeId node) override;
    bool selection(NodeId node, int& start, int& end) override;
    Rect characterExtents(NodeId node, int offset, Origin origin) override;
    int offsetAt(NodeId node, int x, int y, Origin origin) override;
    bool setCaret(NodeId node, int offset) override;
    bool setSelection(NodeId node, int start, int end) override;
    bool insertText(NodeId node, int& position, const std::string& text) override;
    bool deleteText(NodeId node, int start, int end) override;
    bool setText(NodeId node, const std::string& text) override;
    bool copyText(NodeId node, int start, int end) override;
    bool cutText(NodeId node, int start, int end) override;
    bool pasteText(NodeId node, int position) override;

    // Has the program tell the bridge again which windows are active and where the focus is.
    void announceWhereFocusIs();

  private:
    using TextCall = void (*)(void*, uint64_t, LoquarnReceiveText, void*) noexcept;
    std::string textOf(TextCall call, NodeId node);

    LoquarnAccessibleTree t_;
};

// Opens the module's bridge over the program's tree; null with a reason on failure.
using OpenModuleBridge = std::unique_ptr<Bridge> (*)(ProgramTree& tree, std::string& error);
// Connects an opened bridge to the accessibility bus, waiting on it; false with a reason.
using ConnectModuleBridge = bool (*)(Bridge& bridge, std::string& error);
// Lets go of the bus, which went away.
using DisconnectModuleBridge = void (*)(Bridge& bridge);
// The module's entry point's work (accessibility_module.h): opens the bridge with `open`
// and hands it over as the program's table, whose connect and disconnect call `connect` and
// `disconnect` (without them it is connected as it opens). A failure, thrown or returned,
// goes to `error`.
int exportAccessibility(OpenModuleBridge open, const LoquarnAccessibleTree* tree,
                        const LoquarnAccessibilityBridge** bridge, char* error, size_t size,
                        ConnectModuleBridge connect = nullptr,
                        DisconnectModuleBridge disconnect = nullptr) noexcept;

}  // namespace a11y
}  // namespace platform
