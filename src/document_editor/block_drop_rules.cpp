/*
 * Reorders blocks after a drop and keeps the row numbers in `ind` consistent with the new order.
 * The drop functions resolve their nodes first, adjust `ind` and `wid` where needed, then delete
 * and reinsert the dragged node, and run the change callback last so that it sees the finished
 * list. The slider functions work on a small state value and write a chosen width back to the
 * block.
 */
#include "document_editor/block_drop_rules.h"

#include <cmath>

namespace {

void changed(MutableDocument& document)
{
    if (document.changeCallback())
        document.changeCallback()();
}

// D and T, or none when either is missing or they are the same block.
std::optional<std::pair<DocumentNodePtr, DocumentNodePtr>> pair(const MutableDocument& document,
                                                                const QString& draggedId, int targetIndex)
{
    DocumentNodePtr dragged = document.getNodeById(draggedId);
    DocumentNodePtr target = document.nodeAt(targetIndex);
    if (!dragged || !target || dragged == target)
        return std::nullopt;
    return std::make_pair(dragged, target);
}

} // namespace

bool dropOnBody(MutableDocument& document, const QString& draggedId, int targetIndex)
{
    const auto nodes = pair(document, draggedId, targetIndex);
    if (!nodes)
        return false;
    const auto& [dragged, target] = *nodes;
    DocumentNodePtr anchor = target;
    // Walks to the last following block with the target's number. With the target at 2 and blocks
    // 3 and 4 sharing its number, the anchor becomes block 4. The walk stops at the dragged block,
    // because an anchor about to be deleted could not mark the insertion place.
    if (target->ind() != 0) {
        for (int i = 1; i <= 9; ++i) {
            const DocumentNodePtr next = document.nodeAt(targetIndex + i);
            if (!next || next->ind() != target->ind() || next == dragged)
                break;
            anchor = next;
        }
    }
    dragged->setInd(0);
    document.deleteNode(dragged);
    document.insertNodeAfter(dragged, anchor);
    changed(document);
    return true;
}

int newRowNumber(const MutableDocument& document, int targetIndex, const QString& draggedId,
                 const std::function<int()>& random)
{
    // Starting with 0 rules out the value that means ungrouped: index 0 with a random 0 gives
    // "00", which reads as 0. The dragged block's own number doesn't count, since it takes the
    // target's number anyway.
    QList<int> taken{0};
    for (int i : {targetIndex - 1, targetIndex + 1}) {
        const DocumentNodePtr neighbour = document.nodeAt(i);
        if (neighbour && neighbour->id() != draggedId)
            taken.append(neighbour->ind());
    }
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // The digits are joined, not added: index 12 with a random 7 gives 127.
        const int number = (QString::number(targetIndex) + QString::number(qBound(0, random(), 99))).toInt();
        if (!taken.contains(number))
            return number;
    }
    // Every random pick collided: step past the neighbours' numbers.
    int number = targetIndex * 100 + 100;
    // At most three numbers are taken, so this ends within three steps; index 3 starts at 400.
    while (taken.contains(number))
        ++number;
    return number;
}

bool dropBeside(MutableDocument& document, const QString& draggedId, int targetIndex, bool after,
                const std::function<int()>& random)
{
    const auto nodes = pair(document, draggedId, targetIndex);
    if (!nodes)
        return false;
    const auto& [dragged, target] = *nodes;
    // The number must be settled while the dragged block is still in the list, as deleting it
    // could shift targetIndex, and before it is copied to the dragged block.
    if (target->ind() == 0)
        target->setInd(newRowNumber(document, targetIndex, draggedId, random));
    dragged->setInd(target->ind());
    if (target->wid() == 0)
        target->setWid(1);
    if (dragged->wid() == 0)
        dragged->setWid(1);
    document.deleteNode(dragged);
    if (after)
        document.insertNodeAfter(dragged, target);
    else
        document.insertNodeBefore(dragged, target);
    changed(document);
    return true;
}

bool dropOnTop(MutableDocument& document, const QString& draggedId)
{
    const DocumentNodePtr dragged = document.getNodeById(draggedId);
    if (!dragged || document.nodeAt(0) == dragged)
        return false;
    document.deleteNode(dragged);
    document.insertNodeAt(0, dragged);
    changed(document);
    return true;
}

WidthSliderState toggleWidthSlider(const WidthSliderState& state, int blockIndex, int ind, int wid)
{
    WidthSliderState next = state;
    if (ind == 0) {
        if (state.open)
            next = WidthSliderState{std::nullopt, false, state.value};
        return next;
    }
    next.value = wid;
    // With the slider open on block 3, a tap on block 5 moves it there still open; a second tap on
    // 5 closes it but keeps nodeIndex at 5.
    if (!state.open || state.nodeIndex == blockIndex) {
        next.nodeIndex = blockIndex;
        next.open = !state.open;
    } else {
        next.nodeIndex = blockIndex;
    }
    return next;
}

bool setWidthFromSlider(MutableDocument& document, WidthSliderState& state, double value)
{
    if (!state.nodeIndex)
        return false;
    const DocumentNodePtr node = document.nodeAt(*state.nodeIndex);
    // Sliding from 2.1 to 2.9 floors to 2 both times, so the second call neither changes the block
    // nor runs the callback.
    const int whole = int(std::floor(value));
    if (!node || whole == node->wid())
        return false;
    node->setWid(whole);
    state.value = whole;
    changed(document);
    return true;
}
