#pragma once

#include "document_editor/magnifying_glass.h"
#include "document_editor/outer_box_shadow.h"

// A magnifying glass under a frame of the same rounded shape that casts an outer shadow: the
// common shape of the Android and iOS glasses. Centred on its origin, in view pixels.
class FramedMagnifyingGlass : public QGraphicsItem {
public:
    FramedMagnifyingGlass(const QPointF& offsetFromFocalPoint, double cornerRadius, const QSizeF& size,
                          double magnificationScale, const OuterBoxShadow& shadow, QGraphicsItem* parent = nullptr);

    MagnifyingGlass& glass() const { return *m_glass; }
    const OuterBoxShadow& shadow() const { return m_shadow; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    MagnifyingGlass* m_glass;
    OuterBoxShadow m_shadow;
};
