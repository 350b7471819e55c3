#pragma once

#include <QPoint>
#include <QWidget>

// An area of the window's caption: dragging a free spot of it moves the window and a double
// click maximises or restores it. Buttons and links inside keep their own clicks.
class CaptionDragArea : public QWidget
{
    Q_OBJECT
public:
    explicit CaptionDragArea(QWidget *parent = nullptr);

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
