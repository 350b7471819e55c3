/*
 * Provides a crossed box to stand in for a node, wrapped in a box component that supplies the
 * component behaviour, and the builder that creates it from the context's key alone.
 */
#include "document_editor/unknown_component.h"

#include <QPainter>

namespace {

class PlaceholderView : public BlockView {
public:
    PlaceholderView() : BlockView(nullptr) { setAcceptedMouseButtons(Qt::NoButton); }

    void layoutToWidth(double width) override
    {
        prepareGeometryChange();
        // An unbounded width cannot be drawn, so it falls back to 400.
        m_width = qIsFinite(width) ? width : 400;
    }
    QSizeF size() const override { return QSizeF(m_width, UnknownComponent::placeholderHeight); }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        // Inset by half the pen's width of 2: at a width of 400 the box runs from 1 to 399, and
        // its stroke reaches exactly 0 and 400.
        const QRectF box = QRectF(QPointF(), size()).adjusted(1, 1, -1, -1);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(QColor(0xFF455A64), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(box);
        painter->drawLine(box.topLeft(), box.bottomRight());
        painter->drawLine(box.topRight(), box.bottomLeft());
    }

private:
    double m_width = 400;
};

} // namespace

UnknownComponent::UnknownComponent(ComponentKeyPtr key)
    : BoxComponent(std::move(key), std::make_unique<PlaceholderView>())
{
}

// The placeholder takes nothing from the node, so a new context leaves nothing to change.
bool UnknownComponent::updateContext(const ComponentContext&) { return true; }

std::unique_ptr<BlockView> unknownComponentBuilder(const ComponentContext& context)
{
    return std::make_unique<UnknownComponent>(context.componentKey);
}
