// The ATK object types: one base type with the component interface, and types that add the
// window, action, selection, text and editable text interfaces for the objects that have them.
#include "objects.h"

#include <map>

namespace platform {
namespace a11y {

namespace {

// The AtkObject comes first, so that one pointer serves as GObject, AtkObject and Accessible.
// GObject hands out instances filled with zeros: until objectFor sets the node it is 0, and both
// strings are null, which g_free accepts. The node goes back to 0 when forgetObject runs, while
// ATK may still hold the object.
struct Accessible {
    AtkObject parent;
    NodeId node;
    gchar* name;         // the last name handed out, which ATK does not free
    gchar* description;  // the same for the description
};

struct AccessibleClass {
    AtkObjectClass parent;
};

// Borrowed, never freed here. tree() dereferences it unchecked, so setTree has to come before
// anything that asks about a node.
Tree* currentTree = nullptr;
GObjectClass* atkObjectClass = nullptr;  // the class the objects' own derives from

// One object per node, so ATK gets the same pointer each time it asks for the same node. The table
// owns the reference g_object_new returned; forgetObject gives it up.
std::map<NodeId, AtkObject*>& objects() {
    static std::map<NodeId, AtkObject*> table;
    return table;
}

// Declared ahead because the cast below checks against this type, while registering the type needs
// initClass and the methods that use the cast.
GType baseType();

// Holds for the derived types too, since they share the base type's instance layout.
Accessible* accessibleOf(gpointer object) {
    return reinterpret_cast<Accessible*>(
        G_TYPE_CHECK_INSTANCE_CAST(object, baseType(), Accessible));
}

NodeId nodeOfPointer(gpointer object) {
    return accessibleOf(object)->node;
}

// There is no default case, so a compiler can warn when a Role is added without its ATK
// counterpart. The return after the switch catches a value outside the enumerators.
AtkRole atkRole(Role role) {
    switch (role) {
        case Role::Application:
            return ATK_ROLE_APPLICATION;
        case Role::Frame:
            return ATK_ROLE_FRAME;
        case Role::Alert:
            return ATK_ROLE_ALERT;
        case Role::PopupMenu:
            return ATK_ROLE_POPUP_MENU;
        case Role::MenuBar:
            return ATK_ROLE_MENU_BAR;
        case Role::Menu:
            return ATK_ROLE_MENU;
        case Role::MenuItem:
            return ATK_ROLE_MENU_ITEM;
        case Role::Label:
            return ATK_ROLE_LABEL;
        case Role::Entry:
            return ATK_ROLE_ENTRY;
        case Role::PushButton:
            return ATK_ROLE_PUSH_BUTTON;
        case Role::Panel:
            return ATK_ROLE_PANEL;
        case Role::Separator:
            return ATK_ROLE_SEPARATOR;
    }
    return ATK_ROLE_UNKNOWN;
}

// AtkObject.

const gchar* getName(AtkObject* object) {
    // The caller borrows the returned string, so it must live on after this call. It stays valid
    // until the next getName on the same object frees it, or until finalize does.
    Accessible* self = accessibleOf(object);
    g_free(self->name);
    self->name = g_strdup(toUtf8(tree().name(self->node)).c_str());
    return self->name;
}

const gchar* getDescription(AtkObject* object) {
    Accessible* self = accessibleOf(object);
    g_free(self->description);
    self->description = g_strdup(toUtf8(tree().description(self->node)).c_str());
    return self->description;
}

AtkObject* getParent(AtkObject* object) {
    NodeId node = nodeOfPointer(object);
    // The returned parent is borrowed, unlike refChild's result. At the root the tree's parent is
    // 0, and objectFor turns that into null.
    return node != 0 ? objectFor(tree().parent(node)) : nullptr;
}

gint getChildCount(AtkObject* object) {
    NodeId node = nodeOfPointer(object);
    return node != 0 ? static_cast<gint>(tree().children(node).size()) : 0;
}

AtkObject* refChild(AtkObject* object, gint index) {
    NodeId node = nodeOfPointer(object);
    if (node == 0 || index < 0) return nullptr;
    // The list is fetched once and checked before use, since the index comes from the caller and
    // may date from before a child went away.
    std::vector<NodeId> children = tree().children(node);
    if (index >= static_cast<gint>(children.size())) return nullptr;
    AtkObject* child = objectFor(children[static_cast<size_t>(index)]);
    // ATK's ref_ methods give the caller a reference of its own to release. Without the extra one,
    // that release would use up the table's reference and leave a dangling pointer there.
    return child != nullptr ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}

// Counts in the same list that refChild indexes, so the two agree. Gives -1 for the root, for a
// gone node, and for a node its parent does not list.
gint getIndexInParent(AtkObject* object) {
    NodeId node = nodeOfPointer(object);
    NodeId parent = node != 0 ? tree().parent(node) : 0;
    if (parent == 0) return -1;
    std::vector<NodeId> siblings = tree().children(parent);
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i] == node) return static_cast<gint>(i);
    return -1;
}

AtkRole getRole(AtkObject* object) {
    NodeId node = nodeOfPointer(object);
    return node != 0 ? atkRole(tree().role(node)) : ATK_ROLE_INVALID;
}

AtkStateSet* refStateSet(AtkObject* object) {
    AtkStateSet* set = atk_state_set_new();
    NodeId node = nodeOfPointer(object);
    // The node is gone but someone still holds the object: report it as defunct and leave the tree
    // alone.
    if (node == 0) {
        atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
        return set;
    }
    uint32_t states = tree().states(node);
    // Enabled stands twice because the tree's one bit means both enabled and sensitive, which ATK
    // keeps apart. States of 7 (Visible 1, Showing 2, Enabled 4) thus give four ATK states.
    const std::pair<State, AtkStateType> map[] = {
        {Visible, ATK_STATE_VISIBLE},
        {Showing, ATK_STATE_SHOWING},
        {Enabled, ATK_STATE_ENABLED},
        {Enabled, ATK_STATE_SENSITIVE},
        {Focusable, ATK_STATE_FOCUSABLE},
        {Focused, ATK_STATE_FOCUSED},
        {Active, ATK_STATE_ACTIVE},
        {Editable, ATK_STATE_EDITABLE},
        {SingleLine, ATK_STATE_SINGLE_LINE},
        {MultiLine, ATK_STATE_MULTI_LINE},
        {Default, ATK_STATE_DEFAULT},
        {Modal, ATK_STATE_MODAL},
        {Resizable, ATK_STATE_RESIZABLE},
        {Iconified, ATK_STATE_ICONIFIED},
        {Selectable, ATK_STATE_SELECTABLE},
        {Selected, ATK_STATE_SELECTED},
        {SelectableText, ATK_STATE_SELECTABLE_TEXT},
    };
    for (const auto& entry : map)
        if (states & entry.first) atk_state_set_add_state(set, entry.second);
    return set;
}

// The entry and both strings are allocated separately because the receiver of the set frees each
// of them. A null set is an empty list, and appending may change the head, so callers must keep
// the returned pointer.
AtkAttributeSet* addAttribute(AtkAttributeSet* set, const char* name, const char* value) {
    AtkAttribute* attribute = g_new(AtkAttribute, 1);
    attribute->name = g_strdup(name);
    attribute->value = g_strdup(value);
    return g_slist_append(set, attribute);
}

AtkAttributeSet* getAttributes(AtkObject* object) {
    NodeId node = nodeOfPointer(object);
    AtkAttributeSet* set = nullptr;
    if (node != 0 && tree().liveRegion(node)) {
        // As ARIA names them: a polite live region whose whole text is read on a change.
        set = addAttribute(set, "live", "polite");
        set = addAttribute(set, "container-live", "polite");
        set = addAttribute(set, "atomic", "true");
        set = addAttribute(set, "container-atomic", "true");
    }
    return set;
}

AtkRelationSet* refRelationSet(AtkObject* object) {
    AtkRelationSet* set = atk_relation_set_new();
    NodeId node = nodeOfPointer(object);
    if (node == 0) return set;
    // 0 means no such relation, so nothing is added for it. objectFor creates the target if ATK
    // has not asked for it before.
    if (NodeId label = tree().labelledBy(node))
        atk_relation_set_add_relation_by_type(set, ATK_RELATION_LABELLED_BY, objectFor(label));
    if (NodeId named = tree().labelFor(node))
        atk_relation_set_add_relation_by_type(set, ATK_RELATION_LABEL_FOR, objectFor(named));
    if (NodeId line = tree().describedBy(node))
        atk_relation_set_add_relation_by_type(set, ATK_RELATION_DESCRIBED_BY, objectFor(line));
    return set;
}

void finalize(GObject* object) {
    g_free(accessibleOf(object)->name);
    g_free(accessibleOf(object)->description);
    // Has to come last, since it leads to the instance's memory being released. It uses the saved
    // AtkObject class rather than the parent of the instance's own class: for a LoquarnEntry that
    // parent is LoquarnText, which inherits this same function and would call it without end.
    atkObjectClass->finalize(object);
}

// AtkComponent.

void getExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                AtkCoordType coords) {
    // As ATK asks, -1 everywhere for an object that is not on the screen.
    Rect area;
    bool known = extentsIn(nodeOfPointer(component), coords, area);
    if (x) *x = known ? area.left : -1;
    if (y) *y = known ? area.top : -1;
    if (width) *width = known ? area.width() : -1;
    if (height) *height = known ? area.height() : -1;
}

// Walks down from this object: each round moves to a child that contains the point, and the walk
// ends when no child does. A grandchild is therefore found only if the child above it contains the
// point too.
AtkObject* refAccessibleAtPoint(AtkComponent* component, gint x, gint y, AtkCoordType coords) {
    NodeId node = nodeOfPointer(component);
    if (node == 0) return nullptr;
    // The topmost child under the point, at any depth.
    for (bool deeper = true; deeper;) {
        deeper = false;
        std::vector<NodeId> children = tree().children(node);
        // Goes backwards, so that where children overlap the later one in the list wins.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            Rect area;
            if (extentsIn(*it, coords, area) && area.contains(x, y)) {
                node = *it;
                deeper = true;
                break;
            }
        }
    }
    // The walk never left the starting object, so no child lies under the point.
    if (node == nodeOfPointer(component)) return nullptr;
    return ATK_OBJECT(g_object_ref(objectFor(node)));
}

gboolean grabFocus(AtkComponent* component) {
    NodeId node = nodeOfPointer(component);
    return node != 0 && tree().grabFocus(node);
}

AtkLayer getLayer(AtkComponent* component) {
    NodeId node = nodeOfPointer(component);
    // A gone node counts as a panel, which puts it in the widget layer without asking the tree.
    switch (node != 0 ? tree().role(node) : Role::Panel) {
        case Role::Frame:
        case Role::Alert:
            return ATK_LAYER_WINDOW;
        case Role::PopupMenu:
            return ATK_LAYER_POPUP;
        default:
            return ATK_LAYER_WIDGET;
    }
}

void initComponent(gpointer iface, gpointer) {
    auto* component = static_cast<AtkComponentIface*>(iface);
    component->get_extents = getExtents;
    component->ref_accessible_at_point = refAccessibleAtPoint;
    component->grab_focus = grabFocus;
    component->get_layer = getLayer;
}

// AtkAction.

gboolean doAction(AtkAction* action, gint index) {
    NodeId node = nodeOfPointer(action);
    return node != 0 && index == 0 && tree().doAction(node);
}

gint getActionCount(AtkAction* action) {
    NodeId node = nodeOfPointer(action);
    // The tree's action name only decides whether there is an action; the name handed to ATK is
    // the literal in getActionName.
    return node != 0 && !tree().actionName(node).empty() ? 1 : 0;
}

const gchar* getActionName(AtkAction* action, gint index) {
    return index == 0 && getActionCount(action) == 1 ? "click" : nullptr;
}

const gchar* getActionDescription(AtkAction* action, gint index) {
    return index == 0 && getActionCount(action) == 1 ? "Does what a click does" : nullptr;
}

const gchar* getKeybinding(AtkAction*, gint) {
    return "";
}

void initAction(gpointer iface, gpointer) {
    auto* action = static_cast<AtkActionIface*>(iface);
    action->do_action = doAction;
    action->get_n_actions = getActionCount;
    action->get_name = getActionName;
    action->get_localized_name = getActionName;
    action->get_description = getActionDescription;
    action->get_keybinding = getKeybinding;
}

// AtkSelection, read only: the children that show highlighted.

std::vector<NodeId> selectedChildren(AtkSelection* selection) {
    std::vector<NodeId> selected;
    NodeId node = nodeOfPointer(selection);
    if (node == 0) return selected;
    for (NodeId child : tree().children(node))
        if (tree().states(child) & Selected) selected.push_back(child);
    return selected;
}

// The index counts selected children only. With three children of which just the last is selected,
// index 0 here gives that last child, while isChildSelected needs index 2 for it.
AtkObject* refSelection(AtkSelection* selection, gint index) {
    std::vector<NodeId> selected = selectedChildren(selection);
    if (index < 0 || index >= static_cast<gint>(selected.size())) return nullptr;
    return ATK_OBJECT(g_object_ref(objectFor(selected[static_cast<size_t>(index)])));
}

gint getSelectionCount(AtkSelection* selection) {
    return static_cast<gint>(selectedChildren(selection).size());
}

gboolean isChildSelected(AtkSelection* selection, gint index) {
    NodeId node = nodeOfPointer(selection);
    if (node == 0 || index < 0) return FALSE;
    std::vector<NodeId> children = tree().children(node);
    return index < static_cast<gint>(children.size()) &&
           (tree().states(children[static_cast<size_t>(index)]) & Selected) != 0;
}

// The entries that would change a selection stay unset, and ATK answers FALSE for those calls.
void initSelection(gpointer iface, gpointer) {
    auto* selection = static_cast<AtkSelectionIface*>(iface);
    selection->ref_selection = refSelection;
    selection->get_selection_count = getSelectionCount;
    selection->is_child_selected = isChildSelected;
}

// AtkWindow has signals only.
void initWindow(gpointer, gpointer) {}

void initTextInterface(gpointer iface, gpointer) {
    initText(static_cast<AtkTextIface*>(iface));
}

void initEditableTextInterface(gpointer iface, gpointer) {
    initEditableText(static_cast<AtkEditableTextIface*>(iface));
}

// Runs once, for the base type; the others inherit what it sets.
void initClass(gpointer klass, gpointer) {
    // Taken while the base type's class is set up, so the parent is AtkObject's own class, which
    // finalize hands on to.
    atkObjectClass = G_OBJECT_CLASS(g_type_class_peek_parent(klass));
    AtkObjectClass* object = ATK_OBJECT_CLASS(klass);
    object->get_name = getName;
    object->get_description = getDescription;
    object->get_parent = getParent;
    object->get_n_children = getChildCount;
    object->ref_child = refChild;
    object->get_index_in_parent = getIndexInParent;
    object->get_role = getRole;
    object->ref_state_set = refStateSet;
    object->get_attributes = getAttributes;
    object->ref_relation_set = refRelationSet;
    G_OBJECT_CLASS(klass)->finalize = finalize;
}

// Registers a type with one interface of its own; the parent's interfaces are inherited. Class and
// instance sizes are the same for every type, which accessibleOf relies on. A null classInit
// leaves the inherited methods in place.
GType registerType(GType parent, const char* name, GInterfaceInitFunc init, GType interface,
                   GClassInitFunc classInit) {
    GTypeInfo info{};
    info.class_size = sizeof(AccessibleClass);
    info.class_init = classInit;
    info.instance_size = sizeof(Accessible);
    GType type = g_type_register_static(parent, name, &info, GTypeFlags(0));
    GInterfaceInfo implementation{init, nullptr, nullptr};
    g_type_add_interface_static(type, interface, &implementation);
    return type;
}

// The static makes registration happen once, on first use; GLib refuses a second type of the same
// name.
GType baseType() {
    static GType type = registerType(ATK_TYPE_OBJECT, "LoquarnAccessible", initComponent,
                                     ATK_TYPE_COMPONENT, initClass);
    return type;
}

// The first call registers all the types, whatever the role. Their order matters where one is
// another's parent: text before entry, actionable before menu, window before popupMenu. An entry
// so has component, text and editable text; a menu has component, action and selection. Roles not
// listed in the switch get the component interface alone.
GType typeFor(Role role) {
    static GType window =
        registerType(baseType(), "LoquarnWindow", initWindow, ATK_TYPE_WINDOW, nullptr);
    static GType actionable =
        registerType(baseType(), "LoquarnActionable", initAction, ATK_TYPE_ACTION, nullptr);
    static GType text =
        registerType(baseType(), "LoquarnText", initTextInterface, ATK_TYPE_TEXT, nullptr);
    static GType entry = registerType(text, "LoquarnEntry", initEditableTextInterface,
                                      ATK_TYPE_EDITABLE_TEXT, nullptr);
    static GType menuBar =
        registerType(baseType(), "LoquarnMenuBar", initSelection, ATK_TYPE_SELECTION, nullptr);
    static GType menu =
        registerType(actionable, "LoquarnMenu", initSelection, ATK_TYPE_SELECTION, nullptr);
    static GType popupMenu =
        registerType(window, "LoquarnPopupMenu", initSelection, ATK_TYPE_SELECTION, nullptr);
    switch (role) {
        case Role::Frame:
        case Role::Alert:
            return window;
        case Role::PopupMenu:
            return popupMenu;
        case Role::MenuBar:
            return menuBar;
        case Role::Menu:
            return menu;
        case Role::MenuItem:
        case Role::PushButton:
            return actionable;
        case Role::Label:
            return text;
        case Role::Entry:
            return entry;
        default:
            return baseType();
    }
}

}  // namespace

Tree& tree() {
    return *currentTree;
}

// Only swaps the pointer: objects already made stay in the table and put their questions to the
// new tree.
void setTree(Tree* tree) {
    currentTree = tree;
}

// Makes the object on first request and returns a borrowed pointer; callers that hand it on as
// owned add a reference themselves. The role at that moment fixes the GType, and with it the
// interfaces, for the object's whole life, even though getRole asks the tree anew.
AtkObject* objectFor(NodeId node) {
    if (node == 0) return nullptr;
    auto& table = objects();
    auto it = table.find(node);
    if (it != table.end()) return it->second;
    Role role = tree().role(node);
    auto* object = ATK_OBJECT(g_object_new(typeFor(role), nullptr));
    accessibleOf(object)->node = node;
    object->role = atkRole(role);
    object->layer = ATK_LAYER_WIDGET;
    table[node] = object;
    return object;
}

NodeId nodeOf(AtkObject* object) {
    return nodeOfPointer(object);
}

// Setting null removes the id the AT-SPI bridge keeps on an object. Only objects still in the
// table are reached.
void forgetBusIds() {
    for (const auto& entry : objects()) g_object_set_data(G_OBJECT(entry.second), "spi-dbus-id", nullptr);
}

// Does nothing for a node ATK never asked about. Otherwise the order counts: the object leaves the
// table and loses its node first, so listeners told of the defunct state already find it dead. The
// unref comes last, as the notification needs a live object; other holders may keep it beyond
// that.
void forgetObject(NodeId node) {
    auto& table = objects();
    auto it = table.find(node);
    if (it == table.end()) return;
    AtkObject* object = it->second;
    table.erase(it);
    accessibleOf(object)->node = 0;
    atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
    g_object_unref(object);
}

// Returns false for node 0, leaving `area` untouched, and for an empty rectangle, the tree's sign
// for an object not on the screen.
bool extentsIn(NodeId node, AtkCoordType coords, Rect& area) {
    if (node == 0) return false;
    if (coords == ATK_XY_WINDOW) {
        area = tree().extents(node, Origin::Window);
    } else {
        area = tree().extents(node, Origin::Screen);
        NodeId parent = tree().parent(node);
        if (coords == ATK_XY_PARENT && parent != 0) {
            Rect outer = tree().extents(parent, Origin::Screen);
            // ATK_XY_PARENT is worked out from two screen rectangles: a child at 130, 250 in a
            // parent at 100, 200 ends up at 30, 50. Without a parent the screen position stands.
            area = area.offset(-outer.left, -outer.top);
        }
    }
    return !area.empty();
}

}  // namespace a11y
}  // namespace platform
