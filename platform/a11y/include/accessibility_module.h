// The boundary between the program and the accessibility module (the bridge to AT-SPI
// through ATK, loaded only when an accessibility bus is there). Like a display module's
// (display_module.h) it is plain C: functions that throw nothing and data without
// constructors, since the program and the module each carry their own C++ runtime. The
// program hands over its accessible tree as a table; the module returns its bridge as one.
// Both tables are made from the lists of the Tree's and the Bridge's calls
// (tree_operations.h, bridge_operations.h). The module's side is accessibility_export.h,
// the program's the start-up's module loader.
#pragma once

#include <cstddef>
#include <cstdint>

#include "accessibility.h"
#include "boundary_table.h"
#include "display_module.h"
#include "geometry.h"

extern "C" {

// A key going down or up, as the screen reader hears it (platform::Event's key fields).
struct LoquarnKeyEvent {
    int down;
    unsigned keysym;
    unsigned keycode;
    unsigned modifiers;
};
}

namespace platform {
namespace boundary {

// An origin from the other side is the screen's unless it says the window's.
template <>
struct Crossing<a11y::Origin> {
    using Plain = int;
    static Plain out(a11y::Origin origin) { return static_cast<Plain>(origin); }
    static a11y::Origin in(Plain plain) {
        return plain == static_cast<Plain>(a11y::Origin::Window) ? a11y::Origin::Window
                                                                 : a11y::Origin::Screen;
    }
};

// A key event crosses as its key fields.
template <>
struct Pass<Event> {
    using Plain = const LoquarnKeyEvent*;
    struct Out {
        explicit Out(const Event& from)
            : plain_{from.type == Event::Type::KeyDown ? 1 : 0, from.keysym, from.keycode,
                     from.modifiers} {}
        Plain plain() const { return &plain_; }
        LoquarnKeyEvent plain_;
    };
    struct In {
        explicit In(Plain from) {
            value_.type = from->down != 0 ? Event::Type::KeyDown : Event::Type::KeyUp;
            value_.keysym = from->keysym;
            value_.keycode = from->keycode;
            value_.modifiers = from->modifiers;
        }
        const Event& get() const { return value_; }
        Event value_;
    };
};

}  // namespace boundary
}  // namespace platform

// The names the lists use, for the tables below.
#define LOQUARN_A11Y_NAMES                 \
    using NodeId = platform::a11y::NodeId; \
    using Role = platform::a11y::Role;     \
    using State = platform::a11y::State;   \
    using Origin = platform::a11y::Origin; \
    using Rect = platform::Rect;           \
    using Event = platform::Event;

extern "C" {

// Every function returns normally: a failure inside one is reported on standard error and
// answered as "nothing" (the call's fallback: 0, an empty text or rectangle).
struct LoquarnAccessibleTree {
    LOQUARN_A11Y_NAMES
    void* context;
#define TREE_OPERATION(kind, Result, name, parameters, arguments, qualifier, fallback) \
    ::platform::boundary::Call<Result parameters>::Function<void> name;
#include "tree_operations.h"
#undef TREE_OPERATION
    // Tells the bridge again where the user is, for a screen reader that starts listening.
    void (*announceWhereFocusIs)(void* context) noexcept;
};

// What the program tells the bridge (platform::a11y::Bridge, call for call); texts are
// copied. Its wait source is the bridge's own work, served from the program's wait.
struct LoquarnAccessibilityBridge {
    LOQUARN_A11Y_NAMES
    void* context;
#define BRIDGE_OPERATION(kind, Result, name, parameters, arguments, qualifier, fallback) \
    ::platform::boundary::Call<Result parameters>::Function<void> name;
#include "bridge_operations.h"
#undef BRIDGE_OPERATION
    LoquarnWaitSource waitSource;
    // Connects to the accessibility bus AT_SPI_BUS_ADDRESS names. It waits on the bus, so the
    // program calls it on a thread of its own, and calls nothing else of the bridge meanwhile.
    // Returns 1 once connected; 0 with why in `error` (NUL-terminated, at most `size`).
    int (*connect)(void* context, char* error, size_t size) noexcept;
    // Lets go of a bus that went away, so that connect may be called again.
    void (*disconnect)(void* context) noexcept;
};

// The module's one entry point: opens the bridge over `tree`, a table the module copies,
// whose context the program keeps for good, without a word to any bus yet (its connect
// does that). On success returns 1 and sets `bridge`, which the module keeps for good; on
// failure returns 0 and writes why into `error` (NUL-terminated, at most `size`).
typedef int (*LoquarnOpenAccessibility)(const LoquarnAccessibleTree* tree,
                                        const LoquarnAccessibilityBridge** bridge, char* error,
                                        size_t size) noexcept;
}

namespace platform {
namespace a11y {

constexpr char openAccessibilitySymbol[] = "loquarnOpenAccessibility";

}  // namespace a11y
}  // namespace platform
