/*
 * Draws an icon with an optional label as a graphics item and turns a left press and release
 * inside it into a queued call of a stored action. boundingRect is the common measure: paint lays
 * out from it and the release is tested against it, so whatever changes the label must also
 * announce a geometry change. The hover flag only affects painting.
 */
#include "editor/components/block_button.h"

#include "editor/components/media_icons.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QMetaObject>

BlockButton::BlockButton(QString icon, double size, double margin, QColor color, QGraphicsItem* parent)
    : QGraphicsObject(parent), m_icon(std::move(icon)), m_size(size), m_margin(margin), m_color(color)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
    setCursor(Qt::PointingHandCursor);
}

void BlockButton::setIcon(const QString& icon)
{
    if (icon == m_icon)
        return;
    m_icon = icon;
    update();
}

void BlockButton::setIconColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void BlockButton::setBackground(const QColor& color)
{
    m_background = color;
    update();
}

void BlockButton::setLabel(const QString& label, const QFont& font, const QColor& color)
{
    // Has to run before the label members change, because boundingRect is computed from them and
    // the scene needs the old box to keep its index right.
    prepareGeometryChange();
    m_label = label;
    m_labelFont = font;
    m_labelColor = color;
    // Measured once here, since boundingRect and paint need it often. A text of 30 x 14 is stored
    // as 34 x 16, which turns a button of size 24 into a box of 34 x 40.
    m_labelSize = label.isEmpty() ? QSizeF() : QFontMetricsF(font).size(Qt::TextSingleLine, label) + QSizeF(4, 2);
}

void BlockButton::click()
{
    if (m_action) {
        // Calling the copy keeps the callable alive even if the action sets a new one.
        const std::function<void()> action = m_action; // may replace or delete this button
        action();
    }
}

QRectF BlockButton::boundingRect() const
{
    if (m_label.isEmpty())
        return QRectF(0, 0, m_size, m_size);
    const double width = qMax(m_size, m_labelSize.width());
    return QRectF(0, 0, width, m_size + m_labelSize.height());
}

void BlockButton::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF box = boundingRect();
    if (m_background.alpha() > 0)
        painter->fillRect(box, m_background);
    if (m_hovered) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0, 0, 0, 20));
        painter->drawRoundedRect(box, 4, 4);
        painter->restore();
    }
    // A wide label widens the box, so the icon is centred over it. With a box 34 wide, size 24 and
    // margin 4, left is 5 and the icon is a 16-pixel square starting at x 9.
    const double left = (box.width() - m_size) / 2;
    paintMediaIcon(painter, m_icon,
                   QRectF(left + m_margin, m_margin, m_size - 2 * m_margin, m_size - 2 * m_margin), m_color);
    if (!m_label.isEmpty()) {
        QFont font = m_labelFont;
        font.setUnderline(true);
        painter->setFont(font);
        painter->setPen(m_labelColor);
        painter->drawText(QRectF(0, m_size, box.width(), m_labelSize.height()), Qt::AlignCenter, m_label);
    }
}

void BlockButton::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Accepting the press makes this item the mouse grabber, so the release arrives here even when
    // the pointer has moved off. That is why the release checks the position again.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void BlockButton::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !boundingRect().contains(event->pos()))
        return;
    // The action may rebuild the block and delete this button: run it after the event, and not
    // at all when the button has gone by then.
    QMetaObject::invokeMethod(this, [this] { click(); }, Qt::QueuedConnection);
}

void BlockButton::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    m_hovered = true;
    update();
}

void BlockButton::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    m_hovered = false;
    update();
}

QVariant BlockButton::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // A button hidden under the pointer gets no leave event.
    if (change == ItemVisibleHasChanged && !value.toBool())
        m_hovered = false;
    return QGraphicsObject::itemChange(change, value);
}

#include "moc_block_button.cpp"
