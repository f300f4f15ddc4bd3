// The ATK objects that stand for the program's accessible objects, one for each, made when the
// bridge first needs it. Every call reads the program's tree afresh.
#pragma once

#include <atk/atk.h>

#include <string>

#include "accessibility.h"
#include "screen_reader_text.h"

namespace platform {
namespace a11y {

// The tree the objects read, set once when the bridge opens.
Tree& tree();
void setTree(Tree* tree);

// The object for a node, made on first use; null for 0. The bridge keeps one reference.
AtkObject* objectFor(NodeId node);
// The node an object stands for; 0 once it is gone.
NodeId nodeOf(AtkObject* object);
// Marks the object defunct and lets it go.
void forgetObject(NodeId node);
// Takes off every object the D-Bus id ATK's bridge left on it, once the bridge has let go of
// its bus: the next connection numbers the objects afresh and must find none of the old ids.
void forgetBusIds();

// The interfaces of the text objects, in text.cpp.
void initText(AtkTextIface* iface);
void initEditableText(AtkEditableTextIface* iface);

// Extents in ATK's coordinate kinds.
bool extentsIn(NodeId node, AtkCoordType coords, Rect& area);

}  // namespace a11y
}  // namespace platform
