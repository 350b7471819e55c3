#pragma once

#include <QGraphicsObject>

// An item of the touch overlays that draws nothing itself: a box that holds, places and fades its
// children (the toolbar's slot), or an anchor that a follower tracks (the magnifier's focal point).
class OverlayBox : public QGraphicsObject {
    Q_OBJECT

public:
    explicit OverlayBox(QGraphicsItem* parent = nullptr, const QRectF& box = QRectF()) : QGraphicsObject(parent), m_box(box)
    {
        setFlag(ItemHasNoContents);
        setAcceptedMouseButtons(Qt::NoButton);
    }

    void setBox(const QRectF& box)
    {
        if (box == m_box)
            return;
        prepareGeometryChange();
        m_box = box;
    }

    QRectF boundingRect() const override { return m_box; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

private:
    QRectF m_box;
};
