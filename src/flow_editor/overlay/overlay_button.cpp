/*
 * Draws a round button on the canvas that can be clicked or, when a drop action is given, dragged
 * to pull a dashed line to a target. Press, move and release work as one gesture: the line exists
 * only between leaving the disc and the release, and its presence marks a drag. Both actions run
 * later from the event loop, not inside the mouse handler.
 */
#include "flow_editor/overlay/overlay_button.h"

#include "editor/icons/app_icons.h"

#include <QCursor>
#include <QGraphicsLineItem>
#include <QGraphicsSceneMouseEvent>
#include <QPen>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <cmath>

FlowOverlayButton::FlowOverlayButton(Options options, QGraphicsItem *parent)
    : QGraphicsObject(parent)
    , m_options(std::move(options))
{
    setToolTip(m_options.tooltip);
    setCursor(Qt::PointingHandCursor);
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
}

QRectF FlowOverlayButton::boundingRect() const
{
    const double spread = m_options.shadow ? 4 : 1;
    return QRectF(0, 0, m_options.size, m_options.size).adjusted(-spread, -spread, spread, spread);
}

QPainterPath FlowOverlayButton::shape() const
{
    QPainterPath path;
    path.addEllipse(QRectF(0, 0, m_options.size, m_options.size));
    return path;
}

void FlowOverlayButton::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF disc(0, 0, m_options.size, m_options.size);
    if (m_options.shadow) {
        // A soft halo standing in for a blur of 6.
        for (int i = 3; i >= 1; --i) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(0, 0, 0, 18));
            painter->drawEllipse(disc.adjusted(-i, -i, i, i));
        }
    }
    if (m_options.background.alpha() > 0) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_options.background);
        painter->drawEllipse(disc);
    }
    // With size 32, padding 6 and icon size 24 this gives min(24, 20) = 20. The pixmap is asked
    // for at 40 and scaled into 20, which keeps it sharper when zoomed in.
    const double inner = std::max(1.0, std::min(m_options.iconSize, m_options.size - 2 * m_options.iconPadding));
    const int pixels = std::max(1, int(std::ceil(inner * 2)));
    const QPixmap icon = tintedAppIcon(m_options.icon, m_options.iconColor, pixels);
    if (!icon.isNull()) {
        const QRectF target(disc.center() - QPointF(inner / 2, inner / 2), QSizeF(inner, inner));
        painter->drawPixmap(target, icon, QRectF(icon.rect()));
    }
    painter->restore();
}

void FlowOverlayButton::trigger()
{
    // The copy keeps the function alive if the action deletes this button; with `this` as context
    // the call is dropped if the button goes first.
    const std::function<void()> action = m_options.action;
    QTimer::singleShot(0, this, [action] {
        if (action)
            action();
    });
}

void FlowOverlayButton::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // Accepting the press makes this item the mouse grabber; if it were ignored, the move and the
    // release would not arrive here.
    event->accept();
}

void FlowOverlayButton::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!m_options.dropAt)
        return;
    if (!m_line) {
        if (shape().contains(event->pos()))
            return;
        m_line = new QGraphicsLineItem(this);
        QPen pen(QColor::fromRgba(0xFF3F6BFA), 2, Qt::DashLine);
        pen.setCosmetic(true);
        m_line->setPen(pen);
    }
    m_line->setLine(QLineF(boundingRect().center(), event->pos()));
}

void FlowOverlayButton::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    const bool dragged = m_line != nullptr;
    delete m_line;
    m_line = nullptr;
    // Going out of the disc and back in counts as a click, not as a drop.
    if (shape().contains(event->pos())) {
        trigger();
        return;
    }
    if (dragged && m_options.dropAt) {
        const std::function<void(QPointF)> dropAt = m_options.dropAt;
        // Mapped now, because the button may have moved when the timer fires.
        const QPointF at = mapToParent(event->pos());
        QTimer::singleShot(0, this, [dropAt, at] { dropAt(at); });
    }
}

#include "moc_overlay_button.cpp"
