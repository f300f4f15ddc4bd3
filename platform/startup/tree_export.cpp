/*
 * Fills a table of plain C function pointers that forward to a C++ tree. Each entry that reads or
 * changes the tree recovers it from the context pointer, calls the matching method inside
 * `guarded`, and turns the result into something a C signature can carry: a bool becomes 1 or 0,
 * an enum an int, and a string a call to the receiver the caller passed. The fallback given to
 * `guarded` is what the caller sees when the method throws, so it has to make sense to a caller
 * that knows nothing of exceptions.
 */
#include "tree_export.h"

#include <algorithm>

#include "boundary_guard.h"
#include "tree.h"

namespace platform {
namespace a11y {

namespace {

constexpr char program[] = "the program's accessible tree";

// The cast is unchecked: `context` must be the very pointer that exportTree stored in the table,
// handed back unchanged.
Tree& of(void* context) {
    return *static_cast<Tree*>(context);
}

// Any number other than Window's counts as Screen, so an unexpected int from the caller never
// becomes an Origin outside the enum.
Origin originOf(int origin) {
    return origin == static_cast<int>(Origin::Window) ? Origin::Window : Origin::Screen;
}

// A text call: the module copies the text before the call returns.
template <typename Body>
void handOver(const char* call, LoquarnReceiveText receive, void* to, Body&& body) noexcept {
    // If `body` throws, `receive` is not called at all, so a caller has to start from its own
    // empty text. The 0 only gives `guarded` a value to return and is dropped.
    guarded(program, call, 0, [&] {
        // The local keeps the characters alive until `receive` has returned; the pointer is
        // dangling after that.
        const std::string text = body();
        receive(to, text.data(), text.size());
        return 0;
    });
}

// A throw and a plain false both come out as 0, so the caller can't tell a refusal from a failure.
template <typename Body>
int answer(const char* call, Body&& body) noexcept {
    return guarded(program, call, 0, [&] { return body() ? 1 : 0; });
}

template <typename Body>
uint64_t node(const char* call, Body&& body) noexcept {
    return guarded(program, call, NodeId{0}, body);
}

}  // namespace

LoquarnAccessibleTree exportTree(Tree& tree) {
    LoquarnAccessibleTree table{};
    table.context = &tree;
    // A lambda without captures converts to a plain function pointer, which is why the tree has to
    // travel through `context`. With noexcept, anything thrown outside `guarded` would end the
    // program, so work that can throw belongs inside the guarded body.
    table.root = [](void* context) noexcept {
        return node("root", [&] { return of(context).root(); });
    };
    table.parent = [](void* context, uint64_t id) noexcept {
        return node("parent", [&] { return of(context).parent(id); });
    };
    // Returns how many children there are, not how many were written. With 5 children and a
    // capacity of 3, three ids are copied and 5 is returned, which tells the caller its array was
    // too small; a capacity of 0 just asks for the count.
    table.children = [](void* context, uint64_t id, uint64_t* children, size_t capacity) noexcept {
        return guarded(program, "children", size_t{0}, [&] {
            const std::vector<NodeId> found = of(context).children(id);
            std::copy_n(found.begin(), std::min(found.size(), capacity), children);
            return found.size();
        });
    };
    // The fallback is a real role, Panel, so the caller always gets a value it can map.
    table.role = [](void* context, uint64_t id) noexcept {
        return guarded(program, "role", static_cast<int>(Role::Panel),
                       [&] { return static_cast<int>(of(context).role(id)); });
    };
    table.name = [](void* context, uint64_t id, LoquarnReceiveText receive, void* to) noexcept {
        handOver("name", receive, to, [&] { return of(context).name(id); });
    };
    table.states = [](void* context, uint64_t id) noexcept {
        return guarded(program, "states", uint32_t{0}, [&] { return of(context).states(id); });
    };
    table.liveRegion = [](void* context, uint64_t id) noexcept {
        return answer("liveRegion", [&] { return of(context).liveRegion(id); });
    };
    table.extents = [](void* context, uint64_t id, int origin) noexcept {
        return guarded(program, "extents", Rect{},
                       [&] { return of(context).extents(id, originOf(origin)); });
    };
    table.grabFocus = [](void* context, uint64_t id) noexcept {
        return answer("grabFocus", [&] { return of(context).grabFocus(id); });
    };
    table.labelledBy = [](void* context, uint64_t id) noexcept {
        return node("labelledBy", [&] { return of(context).labelledBy(id); });
    };
    table.labelFor = [](void* context, uint64_t id) noexcept {
        return node("labelFor", [&] { return of(context).labelFor(id); });
    };
    table.description = [](void* context, uint64_t id, LoquarnReceiveText receive,
                           void* to) noexcept {
        handOver("description", receive, to, [&] { return of(context).description(id); });
    };
    table.describedBy = [](void* context, uint64_t id) noexcept {
        return node("describedBy", [&] { return of(context).describedBy(id); });
    };
    table.actionName = [](void* context, uint64_t id, LoquarnReceiveText receive,
                          void* to) noexcept {
        handOver("actionName", receive, to, [&] { return of(context).actionName(id); });
    };
    table.doAction = [](void* context, uint64_t id) noexcept {
        return answer("doAction", [&] { return of(context).doAction(id); });
    };
    table.hasText = [](void* context, uint64_t id) noexcept {
        return answer("hasText", [&] { return of(context).hasText(id); });
    };
    table.text = [](void* context, uint64_t id, LoquarnReceiveText receive, void* to) noexcept {
        handOver("text", receive, to, [&] { return of(context).text(id); });
    };
    // Failure is -1 because 0 is a valid offset, the one before the first character; offsetAt does
    // the same.
    table.caret = [](void* context, uint64_t id) noexcept {
        return guarded(program, "caret", -1, [&] { return of(context).caret(id); });
    };
    // `start` and `end` are dereferenced without a null test, so both must point to ints. Nothing
    // restores them after a throw, so their values count only when the answer is 1.
    table.selection = [](void* context, uint64_t id, int* start, int* end) noexcept {
        return answer("selection", [&] { return of(context).selection(id, *start, *end); });
    };
    table.characterExtents = [](void* context, uint64_t id, int offset, int origin) noexcept {
        return guarded(program, "characterExtents", Rect{},
                       [&] { return of(context).characterExtents(id, offset, originOf(origin)); });
    };
    table.offsetAt = [](void* context, uint64_t id, int x, int y, int origin) noexcept {
        return guarded(program, "offsetAt", -1,
                       [&] { return of(context).offsetAt(id, x, y, originOf(origin)); });
    };
    table.setCaret = [](void* context, uint64_t id, int offset) noexcept {
        return answer("setCaret", [&] { return of(context).setCaret(id, offset); });
    };
    table.setSelection = [](void* context, uint64_t id, int start, int end) noexcept {
        return answer("setSelection", [&] { return of(context).setSelection(id, start, end); });
    };
    table.insertText = [](void* context, uint64_t id, int* position, const char* text,
                          size_t length) noexcept {
        // The string is built inside the guarded body, so a failed allocation is answered with 0
        // instead of escaping the noexcept function. Taking `length` means the text needs no
        // terminator and may contain zero bytes. `position` must not be null.
        return answer("insertText", [&] {
            return of(context).insertText(id, *position, std::string(text, length));
        });
    };
    table.deleteText = [](void* context, uint64_t id, int start, int end) noexcept {
        return answer("deleteText", [&] { return of(context).deleteText(id, start, end); });
    };
    table.setText = [](void* context, uint64_t id, const char* text, size_t length) noexcept {
        return answer("setText",
                      [&] { return of(context).setText(id, std::string(text, length)); });
    };
    table.copyText = [](void* context, uint64_t id, int start, int end) noexcept {
        return answer("copyText", [&] { return of(context).copyText(id, start, end); });
    };
    table.cutText = [](void* context, uint64_t id, int start, int end) noexcept {
        return answer("cutText", [&] { return of(context).cutText(id, start, end); });
    };
    table.pasteText = [](void* context, uint64_t id, int position) noexcept {
        return answer("pasteText", [&] { return of(context).pasteText(id, position); });
    };
    // The one entry that ignores its context: it calls a free function of the namespace, not a
    // method of the tree.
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
