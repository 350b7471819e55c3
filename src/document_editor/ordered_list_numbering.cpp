/*
 * Numbers an ordered item from the stored numbers of the items before it. The pass runs top down
 * and stores each result before moving on, so a later item always builds on a corrected one.
 */
#include "document_editor/ordered_list_numbering.h"

#include "document/list_item_node.h"

namespace {

// Null for an index outside the list, so callers may ask for the item before the first one.
const ListItemNode* orderedAt(const NodeList& nodes, int index)
{
    if (index < 0 || index >= nodes.size())
        return nullptr;
    const auto* item = dynamic_cast<const ListItemNode*>(nodes.at(index).get());
    return item && item->type() == ListItemType::ordered ? item : nullptr;
}

} // namespace

int orderedListItemNumber(const NodeList& nodes, int index)
{
    const ListItemNode* item = orderedAt(nodes, index);
    if (!item)
        return 0;
    const ListItemNode* previous = orderedAt(nodes, index - 1);
    if (previous) {
        if (item->indent() == previous->indent() + 1)
            return 1;
        if (item->indent() == previous->indent())
            return previous->index() + 1;
        if (previous->indent() > item->indent()) {
            // With levels 0, 1, 1, 0 and the first three numbered 1, 1, 2, the last item passes
            // both deeper ones, meets the 1 at its own level and gets 2.
            for (int i = index - 1; i >= 0; --i) {
                const ListItemNode* walk = orderedAt(nodes, i);
                if (!walk)
                    return 1;
                if (walk->indent() < item->indent())
                    return 1;
                if (walk->indent() == item->indent())
                    return walk->index() + 1;
            }
            return 1;
        }
    }
    // Also reached when the item is two or more levels deeper than its predecessor.
    return item->index() != 0 ? item->index() : 1;
}

int numberOrderedListItems(const NodeList& nodes, int from)
{
    int changed = 0;
    const int count = int(nodes.size());
    for (int i = qMax(0, from); i < count; ++i) {
        auto* item = dynamic_cast<ListItemNode*>(nodes.at(i).get());
        const bool ordered = item && item->type() == ListItemType::ordered;
        if (!ordered)
            continue;
        const int number = orderedListItemNumber(nodes, i);
        if (number != item->index()) {
            item->setIndex(number);
            ++changed;
        }
    }
    return changed;
}
