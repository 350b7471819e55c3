/*
 * Turns a selection into a caret at its later or earlier end in document order, whichever way it
 * was made. Ends in different nodes are ordered by node index, ends in one node by that node
 * itself.
 */
#include "document/document_selection.h"

#include "document/mutable_document.h"

DocumentSelection DocumentSelection::collapseDownstream(const MutableDocument& document) const
{
    // A caret is returned before the document is consulted, so its node is not checked for being
    // there.
    if (isCollapsed())
        return *this;
    const DocumentNodePtr baseNode = document.requireNode(base);
    const DocumentNodePtr extentNode = document.requireNode(extent);
    // Equal indexes could not order two ends in one node, so the node compares the positions.
    // copyWith keeps the extent's node id, which both ends share.
    if (baseNode == extentNode || baseNode->id() == extentNode->id()) {
        return collapsed(
            extent.copyWith(extentNode->selectDownstreamPosition(base.nodePosition, extent.nodePosition)));
    }
    const int baseIndex = document.getNodeIndex(baseNode);
    const int extentIndex = document.getNodeIndex(extentNode);
    // With base in node 4 and extent in node 2, 4 > 2 picks base; with base in node 1 and extent
    // in node 3, extent is picked.
    return collapsed(baseIndex > extentIndex ? base : extent);
}

DocumentSelection DocumentSelection::collapseUpstream(const MutableDocument& document) const
{
    if (isCollapsed())
        return *this;
    const DocumentNodePtr baseNode = document.requireNode(base);
    const DocumentNodePtr extentNode = document.requireNode(extent);
    if (baseNode == extentNode || baseNode->id() == extentNode->id()) {
        return collapsed(extent.copyWith(extentNode->selectUpstreamPosition(base.nodePosition, extent.nodePosition)));
    }
    const int baseIndex = document.getNodeIndex(baseNode);
    const int extentIndex = document.getNodeIndex(extentNode);
    // The mirror case: base in node 4 and extent in node 2 makes 4 < 2 false, so extent, the
    // earlier end, is picked.
    return collapsed(baseIndex < extentIndex ? base : extent);
}

QString DocumentSelection::toString() const
{
    return QStringLiteral("[DocumentSelection] - \n  base: (") + base.toString() + QStringLiteral("),\n  extent: (")
        + extent.toString() + QStringLiteral(")");
}

size_t qHash(const DocumentSelection& selection, size_t seed) noexcept
{
    // Not a plain xor of the two ends: every caret would hash to 0.
    return qHash(selection.base, seed) ^ (qHash(selection.extent, seed) * 31);
}
