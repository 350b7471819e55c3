/*
 * Draws a rounded strip with a turning arc beside its text; a timer that runs only between show
 * and hide events advances the angle and asks for each repaint.
 */
#include "editor/screen/editor_notification_bar.h"

#include "store/app_theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimerEvent>

EditorNotificationBar::EditorNotificationBar(const QString &text, int width, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
{
    setFixedSize(width, 30);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void EditorNotificationBar::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
}

void EditorNotificationBar::showEvent(QShowEvent *)
{
    // A repeated show event must not start a second timer: the first one's id would be lost and
    // hideEvent could not stop it.
    if (!m_timer)
        m_timer = startTimer(50);
}

void EditorNotificationBar::hideEvent(QHideEvent *)
{
    if (m_timer)
        killTimer(m_timer);
    m_timer = 0;
}

void EditorNotificationBar::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer)
        return;
    // Twelve ticks of 50 ms make a full turn, about 600 ms; 330 + 30 wraps to 0.
    m_angle = (m_angle + 30) % 360;
    update();
}

void EditorNotificationBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemePalette &palette = currentAppTheme().palette;
    QPainterPath shape;
    // Reaching 15 px past the right edge clips the right-hand corners away, so only the left ones
    // look round.
    shape.addRoundedRect(QRectF(rect()).adjusted(0, 0, 15, 0), 15, 15);
    painter.fillPath(shape, palette.secondary.isValid() ? palette.secondary : QColor(0xFFEEEEEE));
    const QRectF arc(10, 8, 14, 14);
    painter.setPen(QPen(palette.primary.isValid() ? palette.primary : QColor(0xFF448AFF), 2));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the minus turns it
    // clockwise.
    painter.drawArc(arc, -m_angle * 16, 270 * 16);
    painter.setPen(palette.onSurface.isValid() ? palette.onSurface : QColor(Qt::black));
    painter.drawText(QRectF(28, 0, width() - 32, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

#include "moc_editor_notification_bar.cpp"
