// Everything the program's accessible tree tells the bridge, once (boundary_table.h): the
// Bridge interface (accessibility.h), the table the accessibility module returns
// (accessibility_module.h), the module's side of it (accessibility_export.cpp) and the
// program's (accessibility_import.cpp) all come from this list, in the order things happen.
// Each is BRIDGE_OPERATION(kind, result, name, (parameters), (arguments), qualifier,
// fallback), the fallback being what the program gets when the bridge fails inside the call.
// Included after BRIDGE_OPERATION is defined, once for each use. The bridge's wait source is
// the table's own.

BRIDGE_OPERATION(required, void, childAdded, (NodeId parent, int index, NodeId child),
                 (parent, index, child), , )
BRIDGE_OPERATION(required, void, childRemoved, (NodeId parent, int index, NodeId child),
                 (parent, index, child), , )
BRIDGE_OPERATION(required, void, stateChanged, (NodeId node, State state, bool on),
                 (node, state, on), , )
BRIDGE_OPERATION(required, void, nameChanged, (NodeId node), (node), , )
BRIDGE_OPERATION(required, void, textInserted, (NodeId node, int offset, const std::string& text),
                 (node, offset, text), , )
BRIDGE_OPERATION(required, void, textRemoved, (NodeId node, int offset, const std::string& text),
                 (node, offset, text), , )
BRIDGE_OPERATION(required, void, caretMoved, (NodeId node, int offset), (node, offset), , )
// What is selected of an entry field's text changed, an empty selection included.
BRIDGE_OPERATION(required, void, selectionChanged, (NodeId node), (node), , )
// Which child of a menu bar or a menu is selected changed.
BRIDGE_OPERATION(required, void, childSelectionChanged, (NodeId node), (node), , )
BRIDGE_OPERATION(required, void, windowActivated, (NodeId node, bool active), (node, active), , )
BRIDGE_OPERATION(required, void, descriptionChanged, (NodeId node), (node), , )
// A key went down or up, before the program hears of it; true when the screen reader keeps
// it for a command of its own.
BRIDGE_OPERATION(required, bool, keyEvent, (const Event& event), (event), , false)
// The object is gone for good; its id is not used again.
BRIDGE_OPERATION(required, void, nodeGone, (NodeId node), (node), , )
