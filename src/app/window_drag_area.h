#pragma once

#include <QPoint>
#include <QWidget>

// The title area of the frameless window: dragging it moves the window, a double click maximises
// or restores it. Children (caption buttons, titles) sit on top of it.
class WindowDragArea : public QWidget
{
    Q_OBJECT
public:
    explicit WindowDragArea(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
    // Where the platform cannot move the window itself, the area moves it.
    bool m_manualMove = false;
    QPoint m_pressPoint;
    QPoint m_pressOffset;
};
