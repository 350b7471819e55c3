/*
 * Draws a text caret as a graphics item whose visible phase comes from a blink controller. The
 * controller's notifications schedule repaints, and paint() asks it whether to draw; moving or
 * showing the caret tells it to start the blink afresh. Painting and bounds both derive from
 * caretRect(), so they stay in step.
 */
#include "document_editor/blinking_caret.h"

#include <QPainter>
#include <cmath>

BlinkingCaret::BlinkingCaret(QGraphicsItem* parent, std::shared_ptr<CaretBlinkController> controller)
    : QGraphicsItem(parent), m_controller(controller ? std::move(controller) : std::make_shared<CaretBlinkController>())
{
    setAcceptedMouseButtons(Qt::NoButton);
    m_controller->addListener(m_listenerKey, [this] { update(); });
    m_controller->onCaretMoved();
}

BlinkingCaret::~BlinkingCaret()
{
    m_controller->removeListener(m_listenerKey);
    // A count of 1 means no other holder remains, so a controller shared with others is left
    // undisposed.
    if (m_controller.use_count() == 1)
        m_controller->dispose();
}

QRectF BlinkingCaret::caretRect() const
{
    return QRectF(std::round(m_offset.x()), std::round(m_offset.y()), m_width, std::round(m_height));
}

void BlinkingCaret::setCaret(const QPointF& offset, double height)
{
    if (offset == m_offset && height == m_height)
        return;
    // The scene must hear of the change while boundingRect() still gives the old box, so this
    // precedes the assignments.
    prepareGeometryChange();
    const bool moved = offset != m_offset;
    m_offset = offset;
    m_height = height;
    // A change of height alone leaves the blink phase as it is.
    if (moved)
        m_controller->onCaretMoved();
    update();
}

void BlinkingCaret::setStyle(const QColor& color, double width, double cornerRadius)
{
    if (color == m_color && width == m_width && cornerRadius == m_radius)
        return;
    prepareGeometryChange();
    m_color = color;
    m_width = width;
    m_radius = cornerRadius;
    update();
}

void BlinkingCaret::setShowCaret(bool show)
{
    if (show == m_show)
        return;
    m_show = show;
    if (show)
        m_controller->onCaretMoved();
    update();
}

// The extra pixel on each side leaves room for antialiased edges.
QRectF BlinkingCaret::boundingRect() const { return caretRect().adjusted(-1, -1, 1, 1); }

void BlinkingCaret::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!m_show || !m_controller->isVisible())
        return;
    QColor color = m_color;
    color.setAlphaF(1.0);
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    if (m_radius > 0) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->drawRoundedRect(caretRect(), m_radius, m_radius);
    } else {
        painter->fillRect(caretRect(), color);
    }
}
