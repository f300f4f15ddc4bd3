// What a screen reader can know of the windows, and how it acts on them. The program keeps
// the tree of accessible objects (windows, menus, the text the program drew; tree/) and tells
// a bridge what changed; the bridge to the desktop's protocol (AT-SPI through ATK) is a module
// of its own, loaded only when an accessibility bus is there, so that the program does not
// depend on GLib. Both sides speak through the two abstract classes below, each on its own
// side of the module's plain C boundary (accessibility_module.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "backend.h"
#include "geometry.h"

namespace platform {
namespace a11y {

// An accessible object, stable while it exists; 0 is none.
using NodeId = uint64_t;

enum class Role {
    Application,
    Frame,      // a main window
    Alert,      // a message box
    PopupMenu,  // an open menu
    MenuBar,
    Menu,
    MenuItem,
    Label,  // drawn text, or a message box's text
    Entry,
    PushButton,
    Panel,      // any other window
    Separator,  // the line between groups of a menu's items
};

enum State : uint32_t {
    Visible = 1u << 0,
    Showing = 1u << 1,
    Enabled = 1u << 2,  // enabled and sensitive: input reaches it
    Focusable = 1u << 3,
    Focused = 1u << 4,
    Active = 1u << 5,
    Editable = 1u << 6,
    SingleLine = 1u << 7,
    MultiLine = 1u << 8,
    Default = 1u << 9,
    Modal = 1u << 10,
    Resizable = 1u << 11,
    Iconified = 1u << 12,
    Selectable = 1u << 13,
    Selected = 1u << 14,
    SelectableText = 1u << 15,
};

// Which origin extents are given from: the screen, or the top-left of the top-level
// window's drawn area (its surface).
enum class Origin { Screen, Window };

// The windows as a screen reader sees them. Implemented by the program; every call runs on
// the layer's thread. Texts are the layer's 8-bit characters (Windows-1252) and offsets
// count them. Geometry is in the display's pixels.
class Tree {
  public:
    virtual NodeId root() = 0;
    virtual NodeId parent(NodeId node) = 0;
    // The children as last announced to the bridge.
    virtual std::vector<NodeId> children(NodeId node) = 0;
    virtual Role role(NodeId node) = 0;
    virtual std::string name(NodeId node) = 0;
    virtual uint32_t states(NodeId node) = 0;
    // Whether changes of its text are announced politely without the focus going there.
    virtual bool liveRegion(NodeId node) = 0;
    // Empty for objects that are not on the screen.
    virtual Rect extents(NodeId node, Origin origin) = 0;
    virtual bool grabFocus(NodeId node) = 0;
    // The label that names an entry field (the drawn line just before it in reading order,
    // as a sighted user reads the prompt), and the other way round; 0 for none.
    virtual NodeId labelledBy(NodeId node) = 0;
    virtual NodeId labelFor(NodeId node) = 0;
    // What the program drew right after an entry field, as a sighted user reads on from it
    // (its result line): the field's description, and the first such line; empty and 0 for
    // none.
    virtual std::string description(NodeId node) = 0;
    virtual NodeId describedBy(NodeId node) = 0;

    // Actions: at most one, "click", which does what a click on the object does.
    virtual std::string actionName(NodeId node) = 0;
    virtual bool doAction(NodeId node) = 0;

    // Text: labels and the entry field.
    virtual bool hasText(NodeId node) = 0;
    virtual std::string text(NodeId node) = 0;
    virtual int caret(NodeId node) = 0;
    // False when nothing is selected.
    virtual bool selection(NodeId node, int& start, int& end) = 0;
    virtual Rect characterExtents(NodeId node, int offset, Origin origin) = 0;
    // The offset of the character at a point, or -1.
    virtual int offsetAt(NodeId node, int x, int y, Origin origin) = 0;
    virtual bool setCaret(NodeId node, int offset) = 0;
    virtual bool setSelection(NodeId node, int start, int end) = 0;

    // Editing the entry field, through the control as typing would: its limit holds.
    // insertText moves `position` past what went in.
    virtual bool insertText(NodeId node, int& position, const std::string& text) = 0;
    virtual bool deleteText(NodeId node, int start, int end) = 0;
    virtual bool setText(NodeId node, const std::string& text) = 0;
    virtual bool copyText(NodeId node, int start, int end) = 0;
    virtual bool cutText(NodeId node, int start, int end) = 0;
    virtual bool pasteText(NodeId node, int position) = 0;

  protected:
    ~Tree() = default;
};

// What the tree tells the bridge, in the order things happened. The wait source part lets
// the bridge's own work run in the layer's wait for events.
class Bridge : public WaitSource {
  public:
    virtual void childAdded(NodeId parent, int index, NodeId child) = 0;
    virtual void childRemoved(NodeId parent, int index, NodeId child) = 0;
    virtual void stateChanged(NodeId node, State state, bool on) = 0;
    virtual void nameChanged(NodeId node) = 0;
    virtual void textInserted(NodeId node, int offset, const std::string& text) = 0;
    virtual void textRemoved(NodeId node, int offset, const std::string& text) = 0;
    virtual void caretMoved(NodeId node, int offset) = 0;
    // What is selected of an entry field's text changed, an empty selection included.
    virtual void selectionChanged(NodeId node) = 0;
    // Which child of a menu bar or a menu is selected changed.
    virtual void childSelectionChanged(NodeId node) = 0;
    virtual void windowActivated(NodeId node, bool active) = 0;
    virtual void descriptionChanged(NodeId node) = 0;
    // A key went down or up, before the program hears of it; true when the screen reader
    // keeps it for a command of its own.
    virtual bool keyEvent(const Event& event) = 0;
    // The object is gone for good; its id is not used again.
    virtual void nodeGone(NodeId node) = 0;
};

}  // namespace a11y
}  // namespace platform
