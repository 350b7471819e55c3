#include "editor/page/page_scroll_bar.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionSlider>

#include <algorithm>

PageScrollBar::PageScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent)
{
}

bool PageScrollBar::paintsInStrips() const
{
    // Hovered, pressed or fading in and out, the bar shows states that only QScrollBar knows.
    if (underMouse() || m_pressed || isSliderDown())
        return false;
    QStyleOptionSlider option;
    initStyleOption(&option);
    return !style()->styleHint(QStyle::SH_ScrollBar_Transient, &option, this);
}

void PageScrollBar::paintEvent(QPaintEvent *event)
{
    if (!paintsInStrips()) {
        QScrollBar::paintEvent(event);
        return;
    }
    // What QScrollBar paints with nothing hovered or pressed.
    const bool vertical = orientation() == Qt::Vertical;
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_All;
    option.activeSubControls = QStyle::SC_None;
    const qreal ratio = devicePixelRatioF();
    const Look look{size(),
                    ratio,
                    palette().cacheKey(),
                    option.state,
                    option.minimum,
                    option.maximum,
                    option.pageStep,
                    option.upsideDown,
                    option.sliderValue == option.minimum,
                    option.sliderValue == option.maximum,
                    style()};
    const QRect handle = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    // The strips to draw again: all of them, or those the handle left and those it came to.
    QRegion stale;
    if (m_image.isNull() || look != m_look) {
        m_image = QImage((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        m_image.setDevicePixelRatio(ratio);
        stale = rect();
    } else if (handle != m_handle) {
        constexpr int kReach = 4; // the style draws the handle's outline just beyond its rectangle
        const QMargins reach = vertical ? QMargins(0, kReach, 0, kReach) : QMargins(kReach, 0, kReach, 0);
        stale = QRegion(m_handle.marginsAdded(reach)) + handle.marginsAdded(reach);
    }
    m_look = look;
    m_handle = handle;

    // A vertical bar in strips of rows. A horizontal one is drawn in one piece: the style fills it
    // with spans along its length, and cut into strips the ends of its lines come out a shade
    // different. It waits for the pool when its look or handle changes; while it stays as it is, a
    // repaint only copies it.
    const int step = vertical ? std::max(1, int(kStripRows / ratio)) : width();
    const QSize stripSize = vertical ? QSize(width(), step) : size();
    const QSize stripPixels = (QSizeF(stripSize) * ratio).toSize();
    if (m_strip.size() != stripPixels)
        m_strip = QImage(stripPixels, QImage::Format_ARGB32_Premultiplied);
    m_strip.setDevicePixelRatio(ratio);
    const int length = vertical ? height() : width();
    for (int start = 0; start < length && !stale.isEmpty(); start += step) {
        const QPoint at = vertical ? QPoint(0, start) : QPoint(start, 0);
        if (!stale.intersects(QRect(at, stripSize)))
            continue;
        m_strip.fill(Qt::transparent);
        QPainter strip(&m_strip);
        strip.translate(-at);
        style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &strip, this);
        strip.end();
        QPainter whole(&m_image);
        whole.setCompositionMode(QPainter::CompositionMode_Source);
        whole.drawImage(at, m_strip);
    }
    QPainter painter(this);
    const QRect area = event->rect();
    painter.drawImage(area, m_image, QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio));
}

void PageScrollBar::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    QScrollBar::mousePressEvent(event);
}

void PageScrollBar::mouseReleaseEvent(QMouseEvent *event)
{
    QScrollBar::mouseReleaseEvent(event);
    m_pressed = event->buttons() != Qt::NoButton;
}
