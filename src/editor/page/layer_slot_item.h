#pragma once

#include <QGraphicsObject>

// The place of a layer on the note page's scene that has no view of its own yet: an item that
// paints nothing and takes no input. Its z value and visibility follow the layer mode.
class LayerSlotItem : public QGraphicsObject
{
    Q_OBJECT
public:
    explicit LayerSlotItem(QGraphicsItem *parent = nullptr);

    [[nodiscard]] QRectF boundingRect() const override { return {}; }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};
