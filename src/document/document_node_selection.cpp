/*
 * Gives a node's share of the selection its text form and its hash.
 */
#include "document/document_node_selection.h"

QString DocumentNodeSelection::toString() const
{
    return QStringLiteral("[DocumentNodeSelection] - node: \"") + nodeId + QStringLiteral("\", selection: (")
        + nodeSelection.toString() + QStringLiteral(")");
}

// isExtent is left out because operator== ignores it, and equal values must hash alike.
size_t qHash(const DocumentNodeSelection& selection, size_t seed) noexcept
{
    return qHash(selection.nodeId, seed) ^ qHash(selection.nodeSelection, seed);
}
