/*
 * Flattens the text blocks a selection spans into one string and translates positions between that
 * string and the document. The constructor does all the building: one loop fills the text, the
 * ordered node list and each node's range, and the other methods only read them, so offsets
 * describe the document as it was at construction. toTextEditingValue first moves the selection's
 * ends onto text through constrictToTextSelectionEndCaps, which walks the live document, and then
 * maps both ends with documentToImePosition. imeToDocumentPosition goes the opposite way by
 * scanning the ranges.
 */
#include "document_editor/document_ime_serializer.h"

#include "document/code_node.h"
#include "document/document_exception.h"
#include "document/list_item_node.h"
#include "document/paragraph_node.h"

namespace {

// The constructor casts a node that passes here to TextNode and uses the result without a null
// check, so a kind added to this list must be a TextNode.
bool isImeTextNode(const DocumentNodePtr& node)
{
    return nodeAs<ParagraphNode>(node) || nodeAs<ListItemNode>(node) || nodeAs<CodeNode>(node);
}

} // namespace

DocumentImeSerializer::DocumentImeSerializer(const MutableDocument& document, const DocumentSelection& selection)
    : m_document(document), m_selection(selection)
{
    NodeList nodes;
    try {
        nodes = document.getNodesInContentOrder(selection);
    } catch (const DocumentException&) {
        // A selection that can't be resolved leaves the text and the ranges empty instead of
        // failing the construction.
        nodes.clear();
    }
    for (const DocumentNodePtr& node : std::as_const(nodes)) {
        if (!isImeTextNode(node))
            continue;
        // Asks for an earlier node, not for earlier text, so an empty first paragraph still gets
        // its line break.
        if (!m_textNodes.isEmpty())
            m_imeText += QLatin1Char('\n');
        m_textNodes.append(node);
        const QString& plain = nodeAs<TextNode>(node)->plainText();
        const int start = int(m_imeText.size());
        // The end is the caret offset after the last character. Nodes "ab" and "cd" give "ab\ncd"
        // with the ranges 0 to 2 and 3 to 5; an empty node has equal start and end.
        m_nodeRanges.insert(node->id(), Range{start, start + int(plain.size())});
        m_imeText += plain;
    }
}

int DocumentImeSerializer::documentToImePosition(const DocumentPosition& position) const
{
    const TextNodePosition* text = position.nodePosition.asText();
    if (!text)
        throw DocumentException(QStringLiteral("Can't map the given docPosition to an IME position because the "
                                               "docPosition.nodePosition is not a TextNodePosition: ")
                                + position.toString());
    const auto range = m_nodeRanges.constFind(position.nodeId);
    if (range == m_nodeRanges.cend())
        throw DocumentException(QStringLiteral("No such document position in the IME content: ") + position.toString());
    // The offset is added as it is, so it must lie within the node's text as serialised.
    return range->start + text->offset;
}

std::optional<DocumentPosition> DocumentImeSerializer::imeToDocumentPosition(int offset) const
{
    for (const DocumentNodePtr& node : m_textNodes) {
        const Range range = m_nodeRanges.value(node->id());
        // Both bounds are inclusive, yet two ranges can't share an offset because a line break
        // lies between them. In "ab\ncd" offset 2 is the end of the first node and 3 the start of
        // the second.
        if (offset >= range.start && offset <= range.end)
            return DocumentPosition(node->id(), TextNodePosition(offset - range.start));
    }
    return std::nullopt;
}

std::optional<DocumentSelection>
DocumentImeSerializer::constrictToTextSelectionEndCaps(const DocumentSelection& selection) const
{
    const int baseIndex = m_document.getNodeIndex(m_document.getNode(selection.base));
    const int extentIndex = m_document.getNodeIndex(m_document.getNode(selection.extent));
    if (baseIndex < 0 || extentIndex < 0)
        return std::nullopt;
    const bool baseFirst = baseIndex <= extentIndex;
    const DocumentPosition& start = baseFirst ? selection.base : selection.extent;
    const DocumentPosition& end = baseFirst ? selection.extent : selection.base;
    const int startIndex = qMin(baseIndex, extentIndex);
    const int endIndex = qMax(baseIndex, extentIndex);
    const DocumentNodePtr startNode = m_document.nodeAt(startIndex);
    const DocumentNodePtr endNode = m_document.nodeAt(endIndex);
    if (startIndex == endIndex) {
        // Within one node the selection comes back untouched, so one made backwards keeps its base
        // after its extent.
        if (isImeTextNode(startNode) && selection.base.nodePosition.isText() && selection.extent.nodePosition.isText())
            return selection;
        return std::nullopt;
    }
    std::optional<DocumentPosition> startText;
    if (isImeTextNode(startNode) && start.nodePosition.isText()) {
        startText = start;
    } else {
        // The start moves down to offset 0 of the next text node, looking as far as the end node
        // itself.
        for (int i = startIndex + 1; i <= endIndex && !startText; ++i)
            if (isImeTextNode(m_document.nodeAt(i)))
                startText = DocumentPosition(m_document.nodeAt(i)->id(), TextNodePosition(0));
    }
    std::optional<DocumentPosition> endText;
    if (isImeTextNode(endNode) && end.nodePosition.isText()) {
        endText = end;
    } else {
        // The end moves up in the same way, as far as the start node. From offset 1 of "ab" to an
        // image below it, the result runs from 1 to 2 in "ab".
        for (int i = endIndex - 1; i >= startIndex && !endText; --i)
            if (isImeTextNode(m_document.nodeAt(i))) {
                const DocumentNodePtr node = m_document.nodeAt(i);
                endText = DocumentPosition(node->id(), node->endPosition());
            }
    }
    if (!startText || !endText)
        return std::nullopt;
    return DocumentSelection(*startText, *endText);
}

TextEditingValue DocumentImeSerializer::toTextEditingValue() const
{
    std::optional<DocumentSelection> constricted;
    try {
        constricted = constrictToTextSelectionEndCaps(m_selection);
    } catch (const DocumentException&) {
        constricted.reset();
    }
    if (!constricted)
        return TextEditingValue{QStringLiteral("*"), 1, 1, -1, -1};
    try {
        return TextEditingValue{m_imeText, documentToImePosition(constricted->base),
                                documentToImePosition(constricted->extent), -1, -1};
    } catch (const DocumentException&) {
        return TextEditingValue{m_imeText, 1, 1, -1, -1};
    }
}
