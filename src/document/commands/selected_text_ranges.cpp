#include "document/commands/selected_text_ranges.h"

#include <algorithm>

namespace {

// A position's offset, or the given fallback when it is not a text position (a block-level
// position is never read as an offset).
int offsetOr(const NodePosition& position, int fallback)
{
    const TextNodePosition* text = position.asText();
    return text ? text->offset : fallback;
}

int lastIndex(const TextNode& node)
{
    return std::max(0, node.text()->length() - 1);
}

} // namespace

QList<SelectedTextRange> selectedTextRanges(const MutableDocument& document, const DocumentSelection& selection)
{
    const NodeList nodes = document.getNodesInside(selection.base, selection.extent);
    const DocumentRange range = document.getRangeBetween(selection.base, selection.extent);
    QList<SelectedTextRange> ranges;
    for (int i = 0; i < nodes.size(); ++i) {
        const auto textNode = nodeAs<TextNode>(nodes.at(i));
        if (!textNode)
            continue;
        const int length = textNode->text()->length();
        SelectedTextRange selected{textNode, 0, -1};
        if (nodes.size() == 1) {
            const int baseOffset = offsetOr(selection.base.nodePosition, 0);
            const int extentOffset = offsetOr(selection.extent.nodePosition, 0);
            selected.start = std::min(baseOffset, extentOffset);
            selected.end = std::max(baseOffset, extentOffset) - 1;
        } else if (i == 0) {
            selected.start = offsetOr(range.start.nodePosition, 0);
            selected.end = lastIndex(*textNode);
            // A selection that starts at the very end of the first node covers none of it.
            if (selected.start >= length)
                selected.end = selected.start - 1;
        } else if (i == nodes.size() - 1) {
            selected.start = 0;
            selected.end = offsetOr(range.end.nodePosition, length) - 1;
        } else {
            selected.start = 0;
            selected.end = lastIndex(*textNode);
        }
        // An empty text holds no character to style.
        selected.start = std::max(0, selected.start);
        selected.end = std::min(selected.end, length - 1);
        ranges.append(selected);
    }
    return ranges;
}
