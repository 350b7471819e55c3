#pragma once

#include <QColor>
#include <QGraphicsObject>
#include <QPointF>
#include <QString>

#include <functional>

class QGraphicsLineItem;

// A round button of the flowchart's overlays on the canvas: a disc of `size` in `background`
// (none when transparent) with an optional soft shadow, the application icon `icon` tinted in
// `iconColor` at `iconSize` inside an inset of `iconPadding`, and a tooltip. Its action runs after
// the press-and-release has been handled, because the action may rebuild the overlay that holds
// the button.
class FlowOverlayButton : public QGraphicsObject
{
    Q_OBJECT
public:
    struct Options
    {
        double size = 26;
        double iconSize = 16;
        double iconPadding = 0;
        bool shadow = true;
        QColor background;
        QColor iconColor;
        QString icon; // an application icon name ("delete", "copy", ...)
        QString tooltip;
        std::function<void()> action;
        // With it, a drag from the button draws a line from its centre to the pointer, and a
        // release off the button runs this (later) with the point in the parent's coordinates.
        std::function<void(QPointF)> dropAt;
    };

    explicit FlowOverlayButton(Options options, QGraphicsItem *parent = nullptr);

    [[nodiscard]] const Options &options() const { return m_options; }
    // Runs the action as a click would (later, from the event loop).
    void trigger();

    [[nodiscard]] QRectF boundingRect() const override;
    [[nodiscard]] QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    Options m_options;
    QGraphicsLineItem *m_line = nullptr;
};
