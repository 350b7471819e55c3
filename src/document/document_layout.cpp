/*
 * Supplies the answers for queries that a component or layout does not override, mostly none. A
 * component therefore has to implement only its two end positions and the left and right moves,
 * and a layout only the lookup by node id. Callers must be ready for none from the optional
 * queries.
 */
#include "document/document_layout.h"

DocumentComponent::~DocumentComponent() = default;

// The left and right moves also give none at the node's end, so the result alone does not tell a
// caller whether the move is unsupported or has reached the edge.
std::optional<NodePosition> DocumentComponent::movePositionUp(const NodePosition&) const { return std::nullopt; }
std::optional<NodePosition> DocumentComponent::movePositionDown(const NodePosition&) const { return std::nullopt; }
std::optional<NodePosition> DocumentComponent::getPositionAtOffset(const QPointF&) const { return std::nullopt; }
std::optional<QPointF> DocumentComponent::getOffsetForPosition(const NodePosition&) const { return std::nullopt; }
std::optional<QRectF> DocumentComponent::getRectForPosition(const NodePosition&) const { return std::nullopt; }
// The return type has no room for none, so x is ignored and the plain beginning stands in, which
// each concrete component must provide. getEndPositionNearX does the same with the end.
NodePosition DocumentComponent::getBeginningPositionNearX(double) const { return getBeginningPosition(); }
NodePosition DocumentComponent::getEndPositionNearX(double) const { return getEndPosition(); }
std::optional<NodePosition> DocumentComponent::getPositionAtStartOfLine(const NodePosition&) const
{
    return std::nullopt;
}
std::optional<NodePosition> DocumentComponent::getPositionAtEndOfLine(const NodePosition&) const
{
    return std::nullopt;
}
std::optional<NodePosition> DocumentComponent::getPositionOneLineUp(const NodePosition&) const { return std::nullopt; }
std::optional<NodePosition> DocumentComponent::getPositionOneLineDown(const NodePosition&) const
{
    return std::nullopt;
}
std::optional<NodeSelection> DocumentComponent::getWordSelectionAt(const NodePosition&) const { return std::nullopt; }
// An empty string takes the place of none here, so a caller cannot tell a component without text
// from one with no text at this position.
QString DocumentComponent::getContiguousTextAt(const NodePosition&) const { return QString(); }
std::optional<Qt::CursorShape> DocumentComponent::getDesiredCursorAtOffset(const QPointF&) const
{
    return std::nullopt;
}

DocumentLayout::~DocumentLayout() = default;

std::optional<DocumentPosition> DocumentLayout::getDocumentPositionAtOffset(const QPointF&) const
{
    return std::nullopt;
}
// Even the nearest-position query may give none, so a caller cannot count on a hit.
std::optional<DocumentPosition> DocumentLayout::getDocumentPositionNearestToOffset(const QPointF&) const
{
    return std::nullopt;
}
std::optional<DocumentSelection> DocumentLayout::getDocumentSelectionInRegion(const QPointF&, const QPointF&) const
{
    return std::nullopt;
}
std::optional<QRectF> DocumentLayout::getRectForPosition(const DocumentPosition&) const { return std::nullopt; }
