#pragma once

#include "document/mutable_document.h"

// Numbering of ordered list items: a model pass the layout runs before it builds views (never
// while painting). Item N after node P is numbered
//   1. P ordered and N one level deeper: 1;
//   2. P ordered at N's level: P's index + 1;
//   3. P ordered and deeper: walking back over consecutive ordered items, the first shallower one
//      ends with 1, the first at N's level gives its index + 1, running out gives 1;
//   4. otherwise N's stored index when not 0, else 1.

// The number of the item at `index` (which must be an ordered item), reading the stored indexes
// of the items before it.
[[nodiscard]] int orderedListItemNumber(const NodeList& nodes, int index);

// Numbers the ordered items from `from` to the end of the document, top down, storing each number
// through the item's setter (which notifies only when it changed). Every later run is numbered
// too: a note read from disk, or a run the change reached only through the stored indexes, must
// not keep the numbers it was stored with. Returns how many items changed.
int numberOrderedListItems(const NodeList& nodes, int from = 0);
