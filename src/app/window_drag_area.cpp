#include "app/window_drag_area.h"

#include <QMouseEvent>
#include <QWindow>

WindowDragArea::WindowDragArea(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground, false);
}

void WindowDragArea::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    QWidget *top = window();
    QWindow *handle = top->windowHandle();
    if (handle && handle->startSystemMove()) {
        m_manualMove = false;
    } else {
        m_manualMove = true;
        m_pressOffset = event->globalPosition().toPoint() - top->frameGeometry().topLeft();
    }
    event->accept();
}

void WindowDragArea::mouseMoveEvent(QMouseEvent *event)
{
    if (m_manualMove && (event->buttons() & Qt::LeftButton)) {
        window()->move(event->globalPosition().toPoint() - m_pressOffset);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void WindowDragArea::mouseReleaseEvent(QMouseEvent *event)
{
    m_manualMove = false;
    QWidget::mouseReleaseEvent(event);
}

void WindowDragArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        QWidget *top = window();
        top->isMaximized() ? top->showNormal() : top->showMaximized();
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}
