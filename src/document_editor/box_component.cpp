/*
 * Wraps a child view so that a block without text acts as one indivisible unit. Layout passes down
 * to the child, while position queries are answered from the box alone. The component key is bound
 * to this object for exactly its lifetime.
 */
#include "document_editor/box_component.h"

#include "document/document_exception.h"

BoxComponent::BoxComponent(ComponentKeyPtr key, std::unique_ptr<BlockView> child, QGraphicsItem* parent)
    : BlockView(std::move(key), parent), m_child(child.release())
{
    setFlag(ItemHasNoContents);
    setAcceptedMouseButtons(Qt::NoButton);
    if (m_child) {
        // The released child is now owned by this item, which deletes it as its graphics parent.
        m_child->setParentItem(this);
        m_laidOutSize = m_child->size();
    }
    componentKey()->bind(this, this);
}

BoxComponent::~BoxComponent() { componentKey()->unbind(this); }

void BoxComponent::layoutToWidth(double width)
{
    // Must come before the child is laid out, as m_laidOutSize, and with it the bounds, changes
    // below.
    prepareGeometryChange();
    if (m_child) {
        m_child->layoutToWidth(width);
        m_laidOutSize = m_child->size();
    }
}

QSizeF BoxComponent::size() const { return m_child ? m_child->size() : QSizeF(); }

QRectF BoxComponent::boundingRect() const
{
    return m_child ? QRectF(QPointF(), m_laidOutSize) : BlockView::boundingRect();
}

// Guards the two geometry queries, where a text position would otherwise silently get the box's
// geometry.
void BoxComponent::requireBinary(const NodePosition& position)
{
    if (!position.isBinary())
        throw DocumentException(QStringLiteral("Expected nodePosition of type BinaryPosition but received: ")
                                + position.toString());
}

NodePosition BoxComponent::getBeginningPosition() const { return BinaryNodePosition::included(); }

NodePosition BoxComponent::getEndPosition() const { return BinaryNodePosition::included(); }

// No value means there is no further position inside the block in this direction.
std::optional<NodePosition> BoxComponent::movePositionRight(const NodePosition&, const MovementModifiers&) const
{
    return std::nullopt;
}

std::optional<NodePosition> BoxComponent::movePositionLeft(const NodePosition&, const MovementModifiers&) const
{
    return std::nullopt;
}

// The point is ignored: anywhere in or outside the box gives the same position.
std::optional<NodePosition> BoxComponent::getPositionAtOffset(const QPointF&) const
{
    return NodePosition(BinaryNodePosition::included());
}

std::optional<QPointF> BoxComponent::getOffsetForPosition(const NodePosition& position) const
{
    requireBinary(position);
    return QRectF(QPointF(), size()).center();
}

std::optional<QRectF> BoxComponent::getRectForPosition(const NodePosition& position) const
{
    requireBinary(position);
    return QRectF(QPointF(), size());
}
