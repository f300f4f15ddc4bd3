// The program's accessible tree behind its table of C functions, as the module reads it.
// The program's functions catch what its tree throws; the module's copies of texts are
// caught here.
#include <algorithm>

#include "accessibility_export.h"
#include "boundary_guard.h"

namespace platform {
namespace a11y {

namespace {

// The program hands a text to the module, which copies it.
void receiveText(void* to, const char* text, size_t length) noexcept {
    // The copy may throw when memory runs out, and this noexcept function is called from the
    // program's C functions, so the exception has to end inside guarded. The length comes with the
    // text, so no closing NUL is needed.
    guarded("the accessibility module", "a text of the tree", 0, [&] {
        static_cast<std::string*>(to)->assign(text, length);
        return 0;
    });
}

int originOf(Origin origin) {
    return static_cast<int>(origin);
}

}  // namespace

NodeId ProgramTree::root() {
    // Each call through the table hands t_.context back to the program as its first argument.
    return t_.root(t_.context);
}

NodeId ProgramTree::parent(NodeId node) {
    return t_.parent(t_.context, node);
}

// Asks with room for 16 nodes first. The count that comes back may be larger than the room given,
// which means that the list did not fit: with 20 children the first call answers 20, and the
// second is made with room for 20.
std::vector<NodeId> ProgramTree::children(NodeId node) {
    std::vector<NodeId> found(16);
    size_t count = t_.children(t_.context, node, found.data(), found.size());
    if (count > found.size()) {
        found.resize(count);
        // The two calls are separate readings, so the second count may differ. The smaller one is
        // kept: 18 if two children went meanwhile, but 20 if the list grew to 25, since found
        // holds no more.
        count = std::min(t_.children(t_.context, node, found.data(), found.size()), count);
    }
    // Cuts off the unused places, so 3 children give a vector of 3 and none an empty one.
    found.resize(count);
    return found;
}

Role ProgramTree::role(NodeId node) {
    // The number is cast unchecked, so the values of Role must be the same in the program and in
    // the module.
    return static_cast<Role>(t_.role(t_.context, node));
}

std::string ProgramTree::name(NodeId node) {
    return textOf(t_.name, node);
}

uint32_t ProgramTree::states(NodeId node) {
    return t_.states(t_.context, node);
}

bool ProgramTree::liveRegion(NodeId node) {
    // A flag comes back as a number, and anything but 0 counts as true, here and in the calls
    // below.
    return t_.liveRegion(t_.context, node) != 0;
}

Rect ProgramTree::extents(NodeId node, Origin origin) {
    return t_.extents(t_.context, node, originOf(origin));
}

bool ProgramTree::grabFocus(NodeId node) {
    return t_.grabFocus(t_.context, node) != 0;
}

NodeId ProgramTree::labelledBy(NodeId node) {
    return t_.labelledBy(t_.context, node);
}

NodeId ProgramTree::labelFor(NodeId node) {
    return t_.labelFor(t_.context, node);
}

std::string ProgramTree::description(NodeId node) {
    return textOf(t_.description, node);
}

NodeId ProgramTree::describedBy(NodeId node) {
    return t_.describedBy(t_.context, node);
}

std::string ProgramTree::actionName(NodeId node) {
    return textOf(t_.actionName, node);
}

bool ProgramTree::doAction(NodeId node) {
    return t_.doAction(t_.context, node) != 0;
}

bool ProgramTree::hasText(NodeId node) {
    return t_.hasText(t_.context, node) != 0;
}

std::string ProgramTree::text(NodeId node) {
    return textOf(t_.text, node);
}

int ProgramTree::caret(NodeId node) {
    return t_.caret(t_.context, node);
}

bool ProgramTree::selection(NodeId node, int& start, int& end) {
    return t_.selection(t_.context, node, &start, &end) != 0;
}

Rect ProgramTree::characterExtents(NodeId node, int offset, Origin origin) {
    return t_.characterExtents(t_.context, node, offset, originOf(origin));
}

int ProgramTree::offsetAt(NodeId node, int x, int y, Origin origin) {
    return t_.offsetAt(t_.context, node, x, y, originOf(origin));
}

bool ProgramTree::setCaret(NodeId node, int offset) {
    return t_.setCaret(t_.context, node, offset) != 0;
}

bool ProgramTree::setSelection(NodeId node, int start, int end) {
    return t_.setSelection(t_.context, node, start, end) != 0;
}

bool ProgramTree::insertText(NodeId node, int& position, const std::string& text) {
    // position goes by address, so the program's function can change it for the caller. The text
    // goes with its size and may therefore hold a NUL.
    return t_.insertText(t_.context, node, &position, text.data(), text.size()) != 0;
}

bool ProgramTree::deleteText(NodeId node, int start, int end) {
    return t_.deleteText(t_.context, node, start, end) != 0;
}

bool ProgramTree::setText(NodeId node, const std::string& text) {
    return t_.setText(t_.context, node, text.data(), text.size()) != 0;
}

bool ProgramTree::copyText(NodeId node, int start, int end) {
    return t_.copyText(t_.context, node, start, end) != 0;
}

bool ProgramTree::cutText(NodeId node, int start, int end) {
    return t_.cutText(t_.context, node, start, end) != 0;
}

bool ProgramTree::pasteText(NodeId node, int position) {
    return t_.pasteText(t_.context, node, position) != 0;
}

void ProgramTree::announceWhereFocusIs() {
    t_.announceWhereFocusIs(t_.context);
}

// The program answers by calling receiveText with the address of the local string, so it has to do
// so before call returns. If it does not call back, the result is empty.
std::string ProgramTree::textOf(TextCall call, NodeId node) {
    std::string text;
    call(t_.context, node, receiveText, &text);
    return text;
}

}  // namespace a11y
}  // namespace platform
