// The boundary between the program and the accessibility module (the bridge to AT-SPI
// through ATK, loaded only when an accessibility bus is there). Like a display module's
// (display_module.h) it is plain C: functions that throw nothing and data without
// constructors, since the program and the module each carry their own C++ runtime. The
// program hands over its accessible tree as a table; the module returns its bridge as one.
// The module's side is accessibility_export.h, the program's the start-up's module loader.
#pragma once

#include <cstddef>
#include <cstdint>

#include "display_module.h"
#include "geometry.h"

extern "C" {

// Nodes are platform::a11y::NodeId, roles platform::a11y::Role, states its State bits,
// origins platform::a11y::Origin. Texts are the layer's 8-bit characters, handed to a
// LoquarnReceiveText that copies them. Every function returns normally: a failure inside
// one is reported on standard error and answered as "nothing" (0, an empty text or rectangle).
struct LoquarnAccessibleTree {
    void* context;
    uint64_t (*root)(void* context) noexcept;
    uint64_t (*parent)(void* context, uint64_t node) noexcept;
    // Writes at most `capacity` children and returns how many there are.
    size_t (*children)(void* context, uint64_t node, uint64_t* children, size_t capacity) noexcept;
    int (*role)(void* context, uint64_t node) noexcept;
    void (*name)(void* context, uint64_t node, LoquarnReceiveText receive, void* to) noexcept;
    uint32_t (*states)(void* context, uint64_t node) noexcept;
    int (*liveRegion)(void* context, uint64_t node) noexcept;
    platform::Rect (*extents)(void* context, uint64_t node, int origin) noexcept;
    int (*grabFocus)(void* context, uint64_t node) noexcept;
    uint64_t (*labelledBy)(void* context, uint64_t node) noexcept;
    uint64_t (*labelFor)(void* context, uint64_t node) noexcept;
    void (*description)(void* context, uint64_t node, LoquarnReceiveText receive,
                        void* to) noexcept;
    uint64_t (*describedBy)(void* context, uint64_t node) noexcept;
    void (*actionName)(void* context, uint64_t node, LoquarnReceiveText receive, void* to) noexcept;
    int (*doAction)(void* context, uint64_t node) noexcept;
    int (*hasText)(void* context, uint64_t node) noexcept;
    void (*text)(void* context, uint64_t node, LoquarnReceiveText receive, void* to) noexcept;
    int (*caret)(void* context, uint64_t node) noexcept;  // -1 for none
    int (*selection)(void* context, uint64_t node, int* start, int* end) noexcept;
    platform::Rect (*characterExtents)(void* context, uint64_t node, int offset,
                                       int origin) noexcept;
    int (*offsetAt)(void* context, uint64_t node, int x, int y, int origin) noexcept;  // -1
    int (*setCaret)(void* context, uint64_t node, int offset) noexcept;
    int (*setSelection)(void* context, uint64_t node, int start, int end) noexcept;
    int (*insertText)(void* context, uint64_t node, int* position, const char* text,
                      size_t length) noexcept;
    int (*deleteText)(void* context, uint64_t node, int start, int end) noexcept;
    int (*setText)(void* context, uint64_t node, const char* text, size_t length) noexcept;
    int (*copyText)(void* context, uint64_t node, int start, int end) noexcept;
    int (*cutText)(void* context, uint64_t node, int start, int end) noexcept;
    int (*pasteText)(void* context, uint64_t node, int position) noexcept;
    // Tells the bridge again where the user is, for a screen reader that starts listening.
    void (*announceWhereFocusIs)(void* context) noexcept;
};

// A key going down or up, as the screen reader hears it (platform::Event's key fields).
struct LoquarnKeyEvent {
    int down;
    unsigned keysym;
    unsigned keycode;
    unsigned modifiers;
};

// What the program tells the bridge (platform::a11y::Bridge, call for call); texts are
// copied. Its wait source is the bridge's own work, served from the program's wait.
struct LoquarnAccessibilityBridge {
    void* context;
    void (*childAdded)(void* context, uint64_t parent, int index, uint64_t child) noexcept;
    void (*childRemoved)(void* context, uint64_t parent, int index, uint64_t child) noexcept;
    void (*stateChanged)(void* context, uint64_t node, uint32_t state, int on) noexcept;
    void (*nameChanged)(void* context, uint64_t node) noexcept;
    void (*textInserted)(void* context, uint64_t node, int offset, const char* text,
                         size_t length) noexcept;
    void (*textRemoved)(void* context, uint64_t node, int offset, const char* text,
                        size_t length) noexcept;
    void (*caretMoved)(void* context, uint64_t node, int offset) noexcept;
    void (*selectionChanged)(void* context, uint64_t node) noexcept;
    void (*childSelectionChanged)(void* context, uint64_t node) noexcept;
    void (*windowActivated)(void* context, uint64_t node, int active) noexcept;
    void (*descriptionChanged)(void* context, uint64_t node) noexcept;
    int (*keyEvent)(void* context, const LoquarnKeyEvent* event) noexcept;  // 1: kept
    void (*nodeGone)(void* context, uint64_t node) noexcept;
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
