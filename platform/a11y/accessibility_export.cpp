// The module's bridge behind the table of C functions the program calls, and the module's
// entry point's work. Every call is caught here, reported and answered with "nothing".
#include "accessibility_export.h"

#include <exception>
#include <vector>

#include "boundary_guard.h"
#include "wait_source_table.h"

namespace platform {
namespace a11y {

namespace {

constexpr char module[] = "the accessibility module";

// What the entry point opened; the module keeps it for good, as the program keeps the tree.
struct Opened {
    explicit Opened(const LoquarnAccessibleTree& table) : tree(table) {}
    // Members are destroyed in reverse order, so the wait source goes before the bridge it was
    // built on, and the bridge before the tree it was opened over.
    ProgramTree tree;
    std::unique_ptr<Bridge> bridge;
    std::unique_ptr<ExportedWaitSource> wait;
    LoquarnAccessibilityBridge table{};
    ConnectModuleBridge connect = nullptr;
    DisconnectModuleBridge disconnect = nullptr;
};

// Held by pointer so that an entry stays at its address when a later opening makes the vector
// grow: the program holds a pointer to its table, and that table's context points to the entry
// itself.
std::vector<std::unique_ptr<Opened>>& opened() {
    static std::vector<std::unique_ptr<Opened>> kept;
    return kept;
}

Opened& openedOf(void* context) {
    return *static_cast<Opened*>(context);
}

Bridge& of(void* context) {
    return *openedOf(context).bridge;
}

LoquarnAccessibilityBridge tableOf(Opened& opened) {
    LoquarnAccessibilityBridge table{};
    table.context = &opened;
// Each row of bridge_operations.h fills one field with a lambda that captures nothing, so it
// converts to a plain C function pointer; the field's type settles what `plain` holds. The bridge
// is reached through the context alone, and `fallback` gives the answer when the call fails.
#define BRIDGE_OPERATION(kind, Result, name, parameters, arguments, qualifier, fallback)       \
    table.name = [](void* context, auto... plain) noexcept {                                   \
        return boundary::Call<Result parameters>::serve<&Bridge::name>(                        \
            module, #name, [] { return boundary::fallbackOf<Result>(fallback); }, of(context), \
            plain...);                                                                         \
    };
#include "bridge_operations.h"
#undef BRIDGE_OPERATION
    table.waitSource = opened.wait->table();
    table.connect = [](void* context, char* error, size_t size) noexcept {
        std::string failure;
        // The 0 is also the answer when the hook throws. `failure` lives outside the guarded call
        // so its text can still be copied out; without a hook the answer is 1.
        const int connected = guarded(module, "connect", 0, [&] {
            Opened& kept = openedOf(context);
            return kept.connect == nullptr || kept.connect(*kept.bridge, failure) ? 1 : 0;
        });
        if (connected == 0)
            copyOut(failure.empty() ? "the accessibility bus cannot be reached" : failure, error,
                    size);
        return connected;
    };
    table.disconnect = [](void* context) noexcept {
        guarded(module, "disconnect", 0, [&] {
            Opened& kept = openedOf(context);
            if (kept.disconnect != nullptr) kept.disconnect(*kept.bridge);
            return 0;
        });
    };
    return table;
}

}  // namespace

int exportAccessibility(OpenModuleBridge open, const LoquarnAccessibleTree* tree,
                        const LoquarnAccessibilityBridge** bridge, char* error, size_t size,
                        ConnectModuleBridge connect, DisconnectModuleBridge disconnect) noexcept {
    *bridge = nullptr;
    std::string failure;
    try {
        // Kept even when opening fails: what the module made on the way may read the tree.
        opened().push_back(std::make_unique<Opened>(*tree));
        Opened& kept = *opened().back();
        // The bridge is given the kept tree, not a local one, because it may hold on to the
        // reference: openAtkBridge stores its address.
        kept.bridge = open(kept.tree, failure);
        if (kept.bridge) {
            // Must come before tableOf, which reads the wait source through this pointer.
            kept.wait = std::make_unique<ExportedWaitSource>(*kept.bridge, module);
            kept.connect = connect;
            kept.disconnect = disconnect;
            kept.table = tableOf(kept);
            *bridge = &kept.table;
            return 1;
        }
    } catch (const std::exception& thrown) {
        failure = std::string("the accessibility module failed while opening: ") + thrown.what();
    } catch (...) {
        failure = "the accessibility module failed while opening";
    }
    // Covers an `open` that returned null without giving a reason, so the caller gets a message
    // for every failure.
    if (failure.empty()) failure = "the accessibility module could not open its bridge";
    copyOut(failure, error, size);
    return 0;
}

}  // namespace a11y
}  // namespace platform
