#include "flow_editor/component/image_body.h"

#include "diagram_editor/canvas_context/component_data.h"
#include "flow_editor/data/my_component_data.h"

#include <QPainter>

ImageBody::ImageBody(const ComponentData &component)
    : m_size(component.size)
{
    setAcceptedMouseButtons(Qt::NoButton);
    const MyComponentData *data = component.data ? component.data->flowData() : nullptr;
    m_border = data ? data->borderColor : QColor(Qt::darkGray);
}

QRectF ImageBody::boundingRect() const
{
    return QRectF(QPointF(), m_size).adjusted(-1, -1, 1, 1);
}

QPainterPath ImageBody::shape() const
{
    QPainterPath path;
    path.addRect(QRectF(QPointF(), m_size));
    return path;
}

void ImageBody::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF box(QPointF(), m_size);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QColor frame = m_border;
    frame.setAlphaF(0.5 * frame.alphaF());
    painter->setPen(QPen(frame, 1, Qt::DashLine));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
    // A sun over two hills, centred and sized by the smaller side.
    const double s = qMin(m_size.width(), m_size.height()) * 0.5;
    const QPointF c = box.center();
    const QRectF glyph(c.x() - s / 2, c.y() - s / 2, s, s * 0.75);
    painter->setPen(QPen(frame, 1.2));
    painter->drawRect(glyph);
    painter->drawEllipse(QPointF(glyph.left() + s * 0.72, glyph.top() + s * 0.2), s * 0.08, s * 0.08);
    QPainterPath hills;
    hills.moveTo(glyph.left(), glyph.bottom());
    hills.lineTo(glyph.left() + s * 0.35, glyph.top() + s * 0.35);
    hills.lineTo(glyph.left() + s * 0.6, glyph.bottom() - s * 0.15);
    hills.lineTo(glyph.left() + s * 0.75, glyph.top() + s * 0.45);
    hills.lineTo(glyph.right(), glyph.bottom());
    painter->drawPath(hills);
    painter->restore();
}
