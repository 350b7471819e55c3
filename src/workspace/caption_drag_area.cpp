/*
 * Moves the top-level window from a left press, preferably by handing the whole drag to the window
 * system. If that is refused, the press records an offset and the move events position the window
 * until the button is released.
 */
#include "workspace/caption_drag_area.h"

#include <QMouseEvent>
#include <QWindow>

CaptionDragArea::CaptionDragArea(QWidget *parent)
    : QWidget(parent)
{
}

void CaptionDragArea::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    QWidget *top = window();
    QWindow *handle = top->windowHandle();
    // The handle is null until the window has a native window, and startSystemMove() returns false
    // where the platform lacks it; both lead to the manual move.
    m_manualMove = !(handle && handle->startSystemMove());
    // Pressing at (500, 310) with the frame at (400, 300) stores (100, 10); a cursor at (520, 330)
    // then puts the frame at (420, 320).
    if (m_manualMove)
        m_pressOffset = event->globalPosition().toPoint() - top->frameGeometry().topLeft();
    event->accept();
}

void CaptionDragArea::mouseMoveEvent(QMouseEvent *event)
{
    if (m_manualMove && (event->buttons() & Qt::LeftButton)) {
        window()->move(event->globalPosition().toPoint() - m_pressOffset);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void CaptionDragArea::mouseReleaseEvent(QMouseEvent *event)
{
    m_manualMove = false;
    QWidget::mouseReleaseEvent(event);
}

void CaptionDragArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        QWidget *top = window();
        top->isMaximized() ? top->showNormal() : top->showMaximized();
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}
