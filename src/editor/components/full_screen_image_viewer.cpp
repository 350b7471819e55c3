/*
 * Shows one image centred on a black frameless window, computing its size anew at each paint, and
 * closes on Escape or a mouse release.
 */
#include "editor/components/full_screen_image_viewer.h"

#include <QKeyEvent>
#include <QPainter>

FullScreenImageViewer::FullScreenImageViewer(QImage image, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_image(std::move(image))
{
    setCursor(Qt::PointingHandCursor);
}

void FullScreenImageViewer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_image.isNull())
        return;
    QSizeF size = m_image.size();
    size.scale(QSizeF(rect().size()), Qt::KeepAspectRatio);
    // The ratio is kept, so testing the width is enough: 100x50 in a 1000x1000 window scales to
    // 1000x500 and is put back to 100x50.
    if (size.width() > m_image.width())
        size = m_image.size(); // never enlarged
    QRectF target(QPointF(), size);
    target.moveCenter(QRectF(rect()).center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_image);
}

void FullScreenImageViewer::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

void FullScreenImageViewer::mouseReleaseEvent(QMouseEvent*)
{
    close();
}

#include "moc_full_screen_image_viewer.cpp"
