/*
 * Paints a magnified piece of the view by rendering the view again into an image. The glass's
 * centre is mapped to viewport pixels, sourceRect picks the area to show, and the image of that
 * area is drawn through a rounded clip. A flag shared by all glasses stops the inner render from
 * painting a glass again.
 */
#include "document_editor/magnifying_glass.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QPainterPath>

namespace {

// A glass renders the page, and the page holds the glass: no glass paints inside that render.
bool& renderingBackdrop()
{
    static bool rendering = false;
    return rendering;
}

} // namespace

// A scale of zero or less becomes 1, because the scale is later used as a divisor.
MagnifyingGlass::MagnifyingGlass(const QPointF& offsetFromFocalPoint, double cornerRadius, const QSizeF& size,
                                 double magnificationScale, QGraphicsItem* parent)
    : QGraphicsItem(parent), m_offset(offsetFromFocalPoint), m_radius(cornerRadius), m_size(size),
      m_scale(magnificationScale > 0 ? magnificationScale : 1.0)
{
    setAcceptedMouseButtons(Qt::NoButton);
}

QPointF MagnifyingGlass::contentPointAt(const QPointF& glassPoint, const QPointF& offset, double scale)
{
    // Inverts scale x (p + offset): at scale 1.5 with offset (0, -72), glass point (0, 30) shows
    // content point (0, 92).
    return glassPoint / scale - offset;
}

QRectF MagnifyingGlass::sourceRect(const QPointF& centre, const QSizeF& size, const QPointF& offset, double scale)
{
    // Centre (100, 100), size 72 x 48, offset (0, -72) and scale 1 give a top left of (64, 148),
    // so the area is centred on (100, 172).
    const QPointF topLeft = centre + contentPointAt(QPointF(-size.width() / 2, -size.height() / 2), offset, scale);
    return QRectF(topLeft, size / scale);
}

QRectF MagnifyingGlass::boundingRect() const
{
    return QRectF(QPointF(-m_size.width() / 2, -m_size.height() / 2), m_size);
}

QGraphicsView* MagnifyingGlass::viewFor(QWidget* widget) const
{
    // Qt passes the viewport as the widget and the view is its parent; this picks the right view
    // when several show the scene.
    if (auto* view = qobject_cast<QGraphicsView*>(widget ? widget->parentWidget() : nullptr))
        return view;
    const QList<QGraphicsView*> views = scene() ? scene()->views() : QList<QGraphicsView*>();
    return views.isEmpty() ? nullptr : views.first();
}

void MagnifyingGlass::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget* widget)
{
    if (renderingBackdrop())
        return;
    QGraphicsView* view = viewFor(widget);
    const QRectF box = boundingRect();
    QPainterPath shape;
    shape.addRoundedRect(box, m_radius, m_radius);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setClipPath(shape);
    if (view) {
        const QPointF centre = deviceTransform(view->viewportTransform()).map(QPointF());
        // QGraphicsView::render takes a whole-pixel source, so the area is rounded outward to
        // leave no edge uncovered.
        const QRect source = sourceRect(centre, m_size, m_offset, m_scale).toAlignedRect();
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QSizeF target = QSizeF(source.size()) * m_scale;
        // Sized in device pixels, with one spare each way for rounding; the ratio set next lets
        // the painter work in logical units.
        QImage image((target * ratio).toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(view->backgroundBrush().color().isValid() ? view->backgroundBrush().color() : Qt::white);
        {
            // The inner scope ends this painter before the image is drawn.
            QPainter backdrop(&image);
            backdrop.setRenderHints(view->renderHints());
            renderingBackdrop() = true;
            view->render(&backdrop, QRectF(QPointF(), target), source,
                         Qt::IgnoreAspectRatio);
            renderingBackdrop() = false;
        }
        // The rendered rectangle is the source rounded outward: centre it on the glass.
        const QPointF shift = (QPointF(source.topLeft()) - sourceRect(centre, m_size, m_offset, m_scale).topLeft())
            * m_scale;
        // An exact left edge of 10.4 is rounded to 10, so at scale 1.5 the image starts 0.6 left
        // of the box and the content stays in place.
        painter->drawImage(box.topLeft() + shift, image);
    } else {
        painter->fillRect(box, Qt::white);
    }
    painter->restore();
}
