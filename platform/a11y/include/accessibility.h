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
#include "boundary_table.h"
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
#define TREE_OPERATION LOQUARN_INTERFACE_METHOD
#include "tree_operations.h"
#undef TREE_OPERATION

  protected:
    ~Tree() = default;
};

// What the tree tells the bridge, in the order things happened. The wait source part lets
// the bridge's own work run in the layer's wait for events.
class Bridge : public WaitSource {
  public:
#define BRIDGE_OPERATION LOQUARN_INTERFACE_METHOD
#include "bridge_operations.h"
#undef BRIDGE_OPERATION
};

}  // namespace a11y
}  // namespace platform
