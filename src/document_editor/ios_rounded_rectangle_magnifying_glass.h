#pragma once

#include "document_editor/framed_magnifying_glass.h"

// The iOS glass: 72 x 48, corners of 24, not enlarged, showing the point `offset` away, with a
// soft shadow (black at 0x33, blur 4).
class IOSRoundedRectangleMagnifyingGlass : public FramedMagnifyingGlass {
public:
    static constexpr QSizeF glassSize{72, 48};
    static constexpr double cornerRadius = 24;
    static constexpr double magnificationScale = 1.0;

    explicit IOSRoundedRectangleMagnifyingGlass(const QPointF& offset, QGraphicsItem* parent = nullptr)
        : FramedMagnifyingGlass(offset, cornerRadius, glassSize, magnificationScale,
                                OuterBoxShadow{QColor(0, 0, 0, 0x33), QPointF(), 4, 0}, parent)
    {
    }
};
