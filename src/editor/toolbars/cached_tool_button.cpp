/*
 * Paints a tool button from a pixmap kept between paints. Each paint gathers all that the look
 * depends on, draws the pixmap again only when that differs from the last drawn look, and then
 * copies the pixmap to the widget. Change events for style, palette, font or locale drop the
 * pixmap, so the next paint starts afresh.
 */
#include "editor/toolbars/cached_tool_button.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

void CachedToolButton::paintEvent(QPaintEvent *)
{
    QStyleOptionToolButton option;
    initStyleOption(&option);
    const Look look{option.state,
                    int(option.features),
                    int(option.subControls),
                    int(option.activeSubControls),
                    option.icon.cacheKey(),
                    option.text,
                    option.iconSize,
                    option.rect.size(),
                    int(option.toolButtonStyle),
                    int(option.arrowType),
                    qint64(option.palette.cacheKey()),
                    option.font.key(),
                    styleSheet(),
                    style(),
                    devicePixelRatioF(),
                    int(option.direction)};
    // Only the last look is kept, so entering and leaving with the pointer each draw once.
    if (m_drawn.isNull() || !(look == m_look)) {
        // The pixmap is in device pixels: a 40 by 40 button at ratio 1.5 gets 60 by 60, while the
        // painter keeps logical coordinates.
        QPixmap drawn(size() * look.ratio);
        drawn.setDevicePixelRatio(look.ratio);
        drawn.fill(Qt::transparent);
        // What QToolButton::paintEvent() draws, on the pixmap.
        QStylePainter painter(&drawn, this);
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
        painter.end();
        m_drawn = drawn;
        m_look = look;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_drawn);
}

void CachedToolButton::changeEvent(QEvent *event)
{
    // A style sheet further out, a theme or a font that changed: the look is drawn again.
    switch (event->type()) {
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::LocaleChange:
    case QEvent::ApplicationPaletteChange:
    case QEvent::ApplicationFontChange:
        // A null pixmap forces a redraw even if the next look compares equal to m_look.
        m_drawn = QPixmap();
        break;
    default:
        break;
    }
    QToolButton::changeEvent(event);
}
