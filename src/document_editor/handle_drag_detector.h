#pragma once

#include <QGraphicsObject>
#include <functional>
#include <optional>

// The transparent box around an Android drag handle that turns a finger (or the mouse) into a pan:
// it owns the touches that start on it and reports a pan (starting at the press) once the pointer
// has moved more than the touch slop (18), in global points (the page view's viewport coordinates).
class HandleDragDetector : public QGraphicsObject {
    Q_OBJECT

public:
    static constexpr double panSlop = 18;

    HandleDragDetector(std::function<QPointF(const QPointF& scenePoint)> sceneToGlobal, QGraphicsItem* parent);

    std::function<void(const QPointF& global)> onPanStart;
    std::function<void(const QPointF& global, const QPointF& delta)> onPanUpdate;
    std::function<void()> onPanEnd;
    std::function<void()> onPanCancel;

    void setBox(const QRectF& box);
    bool isPanning() const { return m_panning; }
    // Ends a pan that is under way as cancelled (the handle is going away).
    void cancel();

    QRectF boundingRect() const override { return m_box; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

protected:
    bool sceneEvent(QEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void down(const QPointF& scenePoint);
    void move(const QPointF& scenePoint);
    void up();

    std::function<QPointF(const QPointF&)> m_sceneToGlobal;
    QRectF m_box;
    std::optional<QPointF> m_press;
    QPointF m_last;
    bool m_panning = false;
    std::optional<int> m_touchId;
};
