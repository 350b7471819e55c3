#pragma once

#include <QGraphicsItem>

class ComponentData;

// The body of an "image" component while it has no picture to show: a framed box with a small
// landscape glyph. The whole box counts as inside.
class ImageBody : public QGraphicsItem
{
public:
    explicit ImageBody(const ComponentData &component);

    [[nodiscard]] QRectF boundingRect() const override;
    [[nodiscard]] QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;

private:
    QSizeF m_size;
    QColor m_border;
};
