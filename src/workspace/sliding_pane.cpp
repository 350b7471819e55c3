#include "workspace/sliding_pane.h"

#include "store/app_theme.h"

#include <QEasingCurve>
#include <QPainter>

SlidingPane::SlidingPane(int openWidth, QWidget *parent)
    : QWidget(parent)
    , m_openWidth(openWidth)
{
    setFixedWidth(0);
    m_animation.setEasingCurve(QEasingCurve::InOutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setFixedWidth(value.toInt()); });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        if (!m_open && m_filled) {
            m_filled = false;
            empty();
        }
    });
}

void SlidingPane::setOpen(bool open, int durationMs)
{
    if (open == m_open && (m_filled || !open))
        return;
    m_open = open;
    m_animation.stop();
    if (open && !m_filled) {
        m_filled = true;
        fill();
    }
    const int target = open ? m_openWidth : 0;
    if (durationMs <= 0 || !isVisible()) {
        setFixedWidth(target);
        if (!open && m_filled) {
            m_filled = false;
            empty();
        }
        return;
    }
    m_animation.setDuration(durationMs);
    m_animation.setStartValue(width());
    m_animation.setEndValue(target);
    m_animation.start();
}

void SlidingPane::paintEvent(QPaintEvent *)
{
    if (width() <= 0)
        return;
    const ThemePalette &theme = currentAppTheme().palette;
    QPainter p(this);
    const QColor line = theme.divider.isValid() ? theme.divider : QColor(0, 0, 0, 30);
    p.fillRect(QRectF(width() - 0.8, 0, 0.8, height()), line);
}

#include "moc_sliding_pane.cpp"
