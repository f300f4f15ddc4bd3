// Every question and action a screen reader's bridge puts to the program's accessible tree,
// once (boundary_table.h): the Tree interface (accessibility.h), the table the program
// hands the accessibility module (accessibility_module.h), the program's side of it
// (tree_export.cpp) and the module's (accessibility_export.h) all come from this list. Each
// is TREE_OPERATION(kind, result, name, (parameters), (arguments), qualifier, fallback), the
// fallback being what the module gets when the tree fails inside the call. Included after
// TREE_OPERATION is defined, once for each use.

TREE_OPERATION(required, NodeId, root, (), (), , 0)
TREE_OPERATION(required, NodeId, parent, (NodeId node), (node), , 0)
// The children as last announced to the bridge.
TREE_OPERATION(required, std::vector<NodeId>, children, (NodeId node), (node), , )
TREE_OPERATION(required, Role, role, (NodeId node), (node), , Role::Panel)
TREE_OPERATION(required, std::string, name, (NodeId node), (node), , )
TREE_OPERATION(required, uint32_t, states, (NodeId node), (node), , 0)
// Whether changes of its text are announced politely without the focus going there.
TREE_OPERATION(required, bool, liveRegion, (NodeId node), (node), , false)
// Empty for objects that are not on the screen.
TREE_OPERATION(required, Rect, extents, (NodeId node, Origin origin), (node, origin), , Rect{})
TREE_OPERATION(required, bool, grabFocus, (NodeId node), (node), , false)
// The label that names an entry field (the drawn line just before it in reading order, as a
// sighted user reads the prompt), and the other way round; 0 for none.
TREE_OPERATION(required, NodeId, labelledBy, (NodeId node), (node), , 0)
TREE_OPERATION(required, NodeId, labelFor, (NodeId node), (node), , 0)
// What the program drew right after an entry field, as a sighted user reads on from it (its
// result line): the field's description, and the first such line; empty and 0 for none.
TREE_OPERATION(required, std::string, description, (NodeId node), (node), , )
TREE_OPERATION(required, NodeId, describedBy, (NodeId node), (node), , 0)

// Actions: at most one, "click", which does what a click on the object does.
TREE_OPERATION(required, std::string, actionName, (NodeId node), (node), , )
TREE_OPERATION(required, bool, doAction, (NodeId node), (node), , false)

// Text: labels and the entry field.
TREE_OPERATION(required, bool, hasText, (NodeId node), (node), , false)
TREE_OPERATION(required, std::string, text, (NodeId node), (node), , )
TREE_OPERATION(required, int, caret, (NodeId node), (node), , -1)
// False when nothing is selected.
TREE_OPERATION(required, bool, selection, (NodeId node, int& start, int& end), (node, start, end), ,
               false)
TREE_OPERATION(required, Rect, characterExtents, (NodeId node, int offset, Origin origin),
               (node, offset, origin), , Rect{})
// The offset of the character at a point, or -1.
TREE_OPERATION(required, int, offsetAt, (NodeId node, int x, int y, Origin origin),
               (node, x, y, origin), , -1)
TREE_OPERATION(required, bool, setCaret, (NodeId node, int offset), (node, offset), , false)
TREE_OPERATION(required, bool, setSelection, (NodeId node, int start, int end), (node, start, end),
               , false)

// Editing the entry field, through the control as typing would: its limit holds. insertText
// moves `position` past what went in.
TREE_OPERATION(required, bool, insertText, (NodeId node, int& position, const std::string& text),
               (node, position, text), , false)
TREE_OPERATION(required, bool, deleteText, (NodeId node, int start, int end), (node, start, end), ,
               false)
TREE_OPERATION(required, bool, setText, (NodeId node, const std::string& text), (node, text), ,
               false)
TREE_OPERATION(required, bool, copyText, (NodeId node, int start, int end), (node, start, end), ,
               false)
TREE_OPERATION(required, bool, cutText, (NodeId node, int start, int end), (node, start, end), ,
               false)
TREE_OPERATION(required, bool, pasteText, (NodeId node, int position), (node, position), , false)
