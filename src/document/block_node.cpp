/*
 * Gives blocks without text their shared selection and copy behaviour. With a single possible
 * position there is no earlier or later one to pick, so both select methods only validate their
 * arguments and return the first. Subclasses supply what is copied through binaryContent().
 */
#include "document/block_node.h"

#include "document/document_exception.h"

#include <typeinfo>

namespace {
void requireBinary(const NodePosition& position, const char* name)
{
    if (!position.isBinary())
        throw DocumentException(QStringLiteral("Expected a BinaryNodePosition for ") + QLatin1String(name)
                                + QStringLiteral(" but received a ") + position.typeName());
}
} // namespace

NodePosition BlockNode::selectUpstreamPosition(const NodePosition& position1, const NodePosition& position2) const
{
    requireBinary(position1, "position1");
    requireBinary(position2, "position2");
    return position1;
}

NodePosition BlockNode::selectDownstreamPosition(const NodePosition& position1, const NodePosition& position2) const
{
    requireBinary(position1, "position1");
    requireBinary(position2, "position2");
    return position1;
}

NodeSelection BlockNode::computeSelection(const NodePosition&, const NodePosition&) const
{
    return BinarySelection::all();
}

QString BlockNode::copyContent(const NodeSelection& selection) const
{
    if (!selection.isBinary())
        throw DocumentException(typeName() + QStringLiteral(" can only copy content from a BinarySelection."));
    return binaryContent();
}

bool BlockNode::sameClassAndId(const DocumentNode& other) const
{
    // typeid on a reference yields the dynamic type, so two different subclasses sharing an id do
    // not match.
    return typeid(*this) == typeid(other) && id() == other.id();
}
