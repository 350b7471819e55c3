#pragma once

#include "document/document_selection.h"
#include "document/mutable_document.h"
#include "document/text_node.h"

#include <QList>

// The share of a selection that falls on one text node, as an inclusive character range.
// `end < start` means the node holds no selected character.
struct SelectedTextRange {
    std::shared_ptr<TextNode> node;
    int start = 0;
    int end = -1;

    bool isEmpty() const { return end < start; }
};

// The covered character range of every text node from the selection's base node to its extent
// node, in document order; block nodes are skipped. The only node: between the two offsets (the
// larger excluded); the first of several: from the range start to the text end; the last: from 0
// to before the range end; nodes between: the whole text. Throws DocumentException when an end's
// node is not in the document.
[[nodiscard]] QList<SelectedTextRange> selectedTextRanges(const MutableDocument& document,
                                                          const DocumentSelection& selection);
