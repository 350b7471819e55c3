#pragma once

#include <QColor>
#include <QGraphicsObject>
#include <QSizeF>
#include <QString>

#include <functional>

// Pieces shared by the component and link overlays of the flowchart.

// A holder without contents of its own.
class FlowOverlayGroup : public QGraphicsObject
{
    Q_OBJECT
public:
    explicit FlowOverlayGroup(QGraphicsItem *parent = nullptr);
    [[nodiscard]] QRectF boundingRect() const override { return {}; }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

// Places an item that outlives the rebuilds of its overlay (an editor with its caret, a handle
// being dragged) for the overlay `group` being built. The first time it goes into `group`; later
// it moves out of the overlay being replaced onto that overlay's own, lasting parent, so that it
// never leaves the scene (which would drop its keyboard focus and its mouse grab). Overlays lie at
// their parent's origin, so its position means the same there.
void keepAcrossRebuilds(QGraphicsItem *item, QGraphicsItem *group);
// Hides an item kept across rebuilds, takes it out of its overlay and the scene, and deletes it
// soon (never while its own handler may still be running).
void disposeKeptItem(QGraphicsObject *item);

// The dashed frame of a selected component or link, drawn from its origin.
class FlowHighlightFrame : public QGraphicsItem
{
public:
    FlowHighlightFrame(QSizeF size, QColor color, QGraphicsItem *parent = nullptr);
    [[nodiscard]] QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;
    [[nodiscard]] QColor color() const { return m_color; }
    [[nodiscard]] QSizeF size() const { return m_size; }

private:
    QSizeF m_size;
    QColor m_color;
};

// A 24 × 24 square handle with a black 10 × 10 mark in its centre that reports each drag step's
// movement in its parent's coordinates, and the end of the drag. It stays the same object while
// its overlay is rebuilt during a drag (the overlay hands it on), so the drag goes on.
class FlowDragHandle : public QGraphicsObject
{
    Q_OBJECT
public:
    FlowDragHandle(QString ownerId, Qt::CursorShape cursor, QGraphicsItem *parent = nullptr);

    [[nodiscard]] const QString &ownerId() const { return m_ownerId; }
    [[nodiscard]] bool isDragging() const { return m_dragging; }
    std::function<void(QPointF delta)> onDrag;
    std::function<void()> onEnd;

    [[nodiscard]] QRectF boundingRect() const override { return QRectF(0, 0, 24, 24); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    QString m_ownerId;
    bool m_dragging = false;
};
