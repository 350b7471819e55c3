/*
 * Shows a picture scaled to fit the widget and lets the user move and resize a square frame over
 * it, then returns the framed part as PNG. The frame is stored in picture pixels, so resizing the
 * widget does not alter it; scale() and imageArea() convert it to the screen for painting and hit
 * tests. A press records the starting point and frame, and each move works out a new frame from
 * that record. Both setCropRect() and the corner drag keep the frame square and inside the
 * picture.
 */
#include "cloud/square_cropper.h"

#include <QBuffer>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {
// In screen pixels: the side of a drawn handle, and also how far from the corner, in each
// direction, a press still counts.
constexpr double kHandle = 12.0;
constexpr double kMinSide = 16.0; // picture pixels
} // namespace

SquareCropper::SquareCropper(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("squareCropper"));
    setMinimumSize(200, 200);
    setMouseTracking(true);
}

// Data that cannot be decoded leaves the former picture and frame untouched. The first frame is
// centred at 90% of the shorter side: a 400 by 300 picture gets a side of 270 at (65, 15).
bool SquareCropper::setImageData(const QByteArray &bytes)
{
    QImage image;
    if (!image.loadFromData(bytes) || image.isNull())
        return false;
    m_image = image.convertToFormat(QImage::Format_ARGB32);
    const double side = std::min(m_image.width(), m_image.height()) * 0.9;
    m_crop = QRectF((m_image.width() - side) / 2.0, (m_image.height() - side) / 2.0, side, side);
    update();
    return true;
}

void SquareCropper::setCropRect(const QRectF &rect)
{
    if (m_image.isNull())
        return;
    // The lower limit drops to the picture's shorter side when that is below kMinSide, as
    // std::clamp needs its lower bound not to exceed the upper. In a 400 by 300 picture, a request
    // for 500 by 100 at (350, -10) becomes a side of 100 at (300, 0).
    double side = std::clamp(std::min(rect.width(), rect.height()), std::min(kMinSide, double(std::min(m_image.width(), m_image.height()))),
                             double(std::min(m_image.width(), m_image.height())));
    const double x = std::clamp(rect.x(), 0.0, m_image.width() - side);
    const double y = std::clamp(rect.y(), 0.0, m_image.height() - side);
    m_crop = QRectF(x, y, side, side);
    update();
}

QByteArray SquareCropper::croppedPng() const
{
    if (m_image.isNull())
        return QByteArray();
    // Rounding outwards can make the sides differ: x from 10.4 to 60.4 gives 51 columns, y from 20
    // to 70 gives 50 rows. Taking the smaller keeps the result square.
    const QRect area = m_crop.toAlignedRect().intersected(m_image.rect());
    const int side = std::min(area.width(), area.height());
    const QImage part = m_image.copy(QRect(area.topLeft(), QSize(side, side)));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    part.save(&buffer, "PNG");
    return bytes;
}

// Screen pixels per picture pixel; the smaller ratio makes the whole picture fit. A 400 by 300
// picture in a 200 by 200 widget gives 0.5. Without a picture, 1.0 avoids a division by zero.
double SquareCropper::scale() const
{
    if (m_image.isNull())
        return 1.0;
    return std::min(width() / double(m_image.width()), height() / double(m_image.height()));
}

QRectF SquareCropper::imageArea() const
{
    const double s = scale();
    const QSizeF shown(m_image.width() * s, m_image.height() * s);
    return QRectF(QPointF((width() - shown.width()) / 2.0, (height() - shown.height()) / 2.0), shown);
}

QRectF SquareCropper::frameOnScreen() const
{
    const QRectF area = imageArea();
    const double s = scale();
    return QRectF(area.x() + m_crop.x() * s, area.y() + m_crop.y() * s, m_crop.width() * s, m_crop.height() * s);
}

void SquareCropper::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (m_image.isNull())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(imageArea(), m_image);
    const QRectF frame = frameOnScreen();
    QPainterPath shade;
    shade.addRect(imageArea());
    QPainterPath hole;
    hole.addRect(frame);
    // Only the picture outside the frame is darkened, as the frame is cut out of the shade first.
    p.fillPath(shade.subtracted(hole), QColor(0, 0, 0, 110));
    p.setPen(QPen(Qt::white, 2));
    p.drawRect(frame);
    p.setBrush(Qt::white);
    for (const QPointF &c : {frame.topLeft(), frame.topRight(), frame.bottomRight(), frame.bottomLeft()})
        p.drawRect(QRectF(c.x() - kHandle / 2, c.y() - kHandle / 2, kHandle, kHandle));
}

void SquareCropper::mousePressEvent(QMouseEvent *event)
{
    if (m_image.isNull())
        return;
    const QRectF frame = frameOnScreen();
    const QPointF pos = event->position();
    // The index runs clockwise from the top left, and mouseMoveEvent() relies on this order.
    const QPointF corners[] = {frame.topLeft(), frame.topRight(), frame.bottomRight(), frame.bottomLeft()};
    m_drag = Drag::None;
    for (int i = 0; i < 4; ++i) {
        if (std::abs(pos.x() - corners[i].x()) <= kHandle && std::abs(pos.y() - corners[i].y()) <= kHandle) {
            m_drag = Drag::Corner;
            m_corner = i;
        }
    }
    // Corners come first, since part of their reach lies inside the frame.
    if (m_drag == Drag::None && frame.contains(pos))
        m_drag = Drag::Move;
    m_pressPoint = pos;
    m_pressCrop = m_crop;
}

void SquareCropper::mouseMoveEvent(QMouseEvent *event)
{
    // Mouse tracking delivers moves without a button held; these end here.
    if (m_drag == Drag::None)
        return;
    // Measured from the press, so rounding does not build up over a drag. At scale 0.5, 10 screen
    // pixels are 20 picture pixels.
    const QPointF delta = (event->position() - m_pressPoint) / scale();
    if (m_drag == Drag::Move) {
        setCropRect(m_pressCrop.translated(delta));
        return;
    }
    // A corner: the opposite corner stays; the side follows the larger of the two movements.
    const QRectF r = m_pressCrop;
    // The signs are turned so that a positive value means away from the fixed corner, whichever
    // corner is dragged.
    const double dx = (m_corner == 0 || m_corner == 3) ? -delta.x() : delta.x();
    const double dy = (m_corner == 0 || m_corner == 1) ? -delta.y() : delta.y();
    double side = r.width() + std::max(dx, dy);
    const QPointF anchor = m_corner == 0 ? r.bottomRight() : m_corner == 1 ? r.bottomLeft()
                          : m_corner == 2                  ? r.topLeft()
                                                           : r.topRight();
    // The room between the fixed corner and the picture's edges limits the side. With that corner
    // at (65, 15) in a 400 by 300 picture, the room is 335 by 285, so a side of 290 is cut to 285.
    const double roomX = (m_corner == 0 || m_corner == 3) ? anchor.x() : m_image.width() - anchor.x();
    const double roomY = (m_corner == 0 || m_corner == 1) ? anchor.y() : m_image.height() - anchor.y();
    side = std::clamp(side, std::min(kMinSide, std::min(roomX, roomY)), std::min(roomX, roomY));
    const double x = (m_corner == 0 || m_corner == 3) ? anchor.x() - side : anchor.x();
    const double y = (m_corner == 0 || m_corner == 1) ? anchor.y() - side : anchor.y();
    m_crop = QRectF(x, y, side, side);
    update();
}

void SquareCropper::mouseReleaseEvent(QMouseEvent *)
{
    m_drag = Drag::None;
}

#include "moc_square_cropper.cpp"
