#include "accessibility_import.h"

#include <dlfcn.h>

#include <cstdio>

#include "accessibility_bus.h"
#include "accessibility_module.h"
#include "modules.h"
#include "painting.h"
#include "tree.h"
#include "tree_export.h"
#include "wait_source_table.h"
#include "window.h"

namespace platform {
namespace a11y {

namespace {

constexpr char moduleName[] = "loquarn-accessibility.so";

// The bridge in the module, seen through its table of C functions.
class ModuleBridge final : public Bridge {
  public:
    explicit ModuleBridge(const LoquarnAccessibilityBridge& table)
        : b_(table), wait_(table.waitSource) {}

#define BRIDGE_OPERATION(kind, Result, name, parameters, arguments, qualifier, fallback) \
    Result name parameters qualifier override {                                          \
        return boundary::Call<Result parameters>::to(b_.name, b_.context) arguments;     \
    }
#include "bridge_operations.h"
#undef BRIDGE_OPERATION

    void prepare(std::vector<pollfd>& fds, int& timeoutMs) override {
        wait_.prepare(fds, timeoutMs);
    }
    bool dispatch(pollfd* fds, size_t count) override {
        return wait_.dispatch(fds, count);
    }

  private:
    LoquarnAccessibilityBridge b_;
    ImportedWaitSource wait_;
};

}  // namespace

std::unique_ptr<Bridge> openAccessibilityModuleFile(const std::string& path, Tree& tree,
                                                    std::string& error) {
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        error = dlerror();
        return nullptr;
    }
    auto open = reinterpret_cast<LoquarnOpenAccessibility>(dlsym(module, openAccessibilitySymbol));
    if (open == nullptr) {
        error = dlerror();
        return nullptr;
    }
    const LoquarnAccessibleTree table = exportTree(tree);
    const LoquarnAccessibilityBridge* bridge = nullptr;
    char why[512] = {};
    if (open(&table, &bridge, why, sizeof why) == 0 || bridge == nullptr) {
        why[sizeof why - 1] = '\0';
        error = why[0] != '\0' ? why : "the accessibility module gave no bridge";
        return nullptr;
    }
    return std::make_unique<ModuleBridge>(*bridge);
}

void startAccessibility() {
    if (!accessibilityBusPresent()) return;
    std::string error;
    // Attached for good: the module keeps the tree's table and its objects.
    static std::unique_ptr<Bridge> bridge;
    bridge = openAccessibilityModuleFile(privateModulePath(moduleName), accessibleTree(), error);
    if (!bridge) {
        std::fprintf(stderr, "loQuarn: no accessibility: %s\n", error.c_str());
        return;
    }
    attachBridge(bridge.get());
    // The text already on the screen was drawn before the tree could note it: the windows
    // paint once more, the same pixels, and the tree reads it as it is drawn.
    for (Window* window : allWindows())
        if (window->parent == nullptr && isShowing(window)) invalidateAll(window);
}

}  // namespace a11y
}  // namespace platform
