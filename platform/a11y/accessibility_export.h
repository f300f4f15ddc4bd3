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

#define TREE_OPERATION(kind, Result, name, parameters, arguments, qualifier, fallback) \
    Result name parameters qualifier override {                                        \
        return boundary::Call<Result parameters>::to(t_.name, t_.context) arguments;   \
    }
#include "tree_operations.h"
#undef TREE_OPERATION

    // Has the program tell the bridge again which windows are active and where the focus is.
    void announceWhereFocusIs() {
        t_.announceWhereFocusIs(t_.context);
    }

  private:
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
