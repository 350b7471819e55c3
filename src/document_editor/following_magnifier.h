#pragma once

#include "document_editor/layer_link.h"

#include <QGraphicsItem>

// A magnifier that follows a focal-point anchor: its glass is centred 72 above the anchor, in
// view pixels whatever the zoom. `follow()` re-reads the anchor (after it or the view moved).
class FollowingMagnifier : public QGraphicsItem {
public:
    static constexpr QPointF followOffset{0, -72};

    FollowingMagnifier(const LayerLink& link, QGraphicsItem* parent);

    // Takes over the glass (centred on its own origin) and puts it at the follow offset.
    void setGlass(QGraphicsItem* glass);
    QGraphicsItem* glass() const { return m_glass; }
    void follow();
    // Where the glass's centre goes for a focal point (same coordinates as the point).
    [[nodiscard]] static QPointF glassCentreFor(const QPointF& focalPoint) { return focalPoint + followOffset; }

    QRectF boundingRect() const override { return QRectF(); }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

private:
    const LayerLink& m_link;
    QGraphicsItem* m_glass = nullptr;
};
