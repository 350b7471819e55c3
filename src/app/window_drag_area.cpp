#include "app/window_drag_area.h"

#include <QApplication>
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
    // The move starts once the pointer travels: a system move begun on the press would take the
    // pointer away from the window, and the second click of a double click would never arrive.
    m_pressed = true;
    m_manualMove = false;
    m_pressPoint = event->globalPosition().toPoint();
    m_pressOffset = m_pressPoint - window()->frameGeometry().topLeft();
    event->accept();
}

void WindowDragArea::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || !m_pressed) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint global = event->globalPosition().toPoint();
    if (!m_manualMove) {
        if ((global - m_pressPoint).manhattanLength() < QApplication::startDragDistance()) {
            event->accept();
            return;
        }
        QWindow *handle = window()->windowHandle();
        if (handle && handle->startSystemMove()) {
            m_pressed = false;
            event->accept();
            return;
        }
        // Where the platform cannot move the window itself, the area moves it.
        m_manualMove = true;
    }
    window()->move(global - m_pressOffset);
    event->accept();
}

void WindowDragArea::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressed = false;
    m_manualMove = false;
    QWidget::mouseReleaseEvent(event);
}

void WindowDragArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = false;
        QWidget *top = window();
        top->isMaximized() ? top->showNormal() : top->showMaximized();
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

#include "moc_window_drag_area.cpp"
