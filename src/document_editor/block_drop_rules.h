#pragma once

#include "document/mutable_document.h"

#include <functional>

// How dragging a block's handle reorders the page and groups blocks into rows. Each move changes
// the node list (and `ind`/`wid`, which notify nobody) and then runs the document's change
// callback so the note is saved. A missing node, or a block dropped onto itself, moves nothing.

// Dropped on a block's body: D goes below T's row (at most ten cells are looked at) on its own
// (`ind` 0).
bool dropOnBody(MutableDocument& document, const QString& draggedId, int targetIndex);
// Dropped on a block's left or right strip: D joins T's row just before or after T. An ungrouped
// T first gets a new row number (`newRowNumber`); a `wid` of 0 becomes 1.
bool dropBeside(MutableDocument& document, const QString& draggedId, int targetIndex, bool after,
                const std::function<int()>& random);
// Dropped on the top strip of the first block: D becomes the first block, keeping `ind` and `wid`.
bool dropOnTop(MutableDocument& document, const QString& draggedId);

// A new row number for the block at `targetIndex`: its index's digits followed by a random
// number's (0..99), retried until it is not 0 and differs from the numbers of the blocks around
// the target, so the new row never joins a neighbouring row.
[[nodiscard]] int newRowNumber(const MutableDocument& document, int targetIndex, const QString& draggedId,
                               const std::function<int()>& random);

// The width slider of grouped blocks.
struct WidthSliderState {
    std::optional<int> nodeIndex;
    bool open = false;
    double value = 1.0;

    friend bool operator==(const WidthSliderState&, const WidthSliderState&) = default;
};
// A tap on a block's handle: an ungrouped block closes an open slider; a grouped one opens it,
// closes it again, or moves it from another block.
[[nodiscard]] WidthSliderState toggleWidthSlider(const WidthSliderState& state, int blockIndex, int ind, int wid);
// The slider moved to `value`: the whole number of it becomes the block's `wid` when it differs
// (true; the change callback has run).
bool setWidthFromSlider(MutableDocument& document, WidthSliderState& state, double value);
