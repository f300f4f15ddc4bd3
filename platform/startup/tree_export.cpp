/*
 * Builds the table by expanding tree_operations.h, one function per listed operation, each
 * recovering the tree from its context pointer.
 */
#include "tree_export.h"

#include "boundary_guard.h"
#include "tree.h"

namespace platform {
namespace a11y {

namespace {

constexpr char program[] = "the program's accessible tree";

Tree& of(void* context) {
    return *static_cast<Tree*>(context);
}

}  // namespace

LoquarnAccessibleTree exportTree(Tree& tree) {
    LoquarnAccessibleTree table{};
    table.context = &tree;
// The lambdas capture nothing, so each converts to a plain function pointer; `plain` takes its
// types from the table's field.
#define TREE_OPERATION(kind, Result, name, parameters, arguments, qualifier, fallback)          \
    table.name = [](void* context, auto... plain) noexcept {                                    \
        return boundary::Call<Result parameters>::serve<&Tree::name>(                           \
            program, #name, [] { return boundary::fallbackOf<Result>(fallback); }, of(context), \
            plain...);                                                                          \
    };
#include "tree_operations.h"
#undef TREE_OPERATION
    // Written out because it calls a free function, not a Tree member; the zeros are discarded.
    table.announceWhereFocusIs = [](void*) noexcept {
        guarded(program, "announceWhereFocusIs", 0, [] {
            announceWhereFocusIs();
            return 0;
        });
    };
    return table;
}

}  // namespace a11y
}  // namespace platform
