#pragma once

#include "document_editor/framed_magnifying_glass.h"

// The Android glass: 92 x 48, corners of 8, 1.5 times enlarged, showing the point 72 below its
// centre, with a soft shadow (black at 0x44, blur 6).
class AndroidMagnifyingGlass : public FramedMagnifyingGlass {
public:
    static constexpr QPointF offsetFromFocalPoint{0, -72};
    static constexpr QSizeF glassSize{92, 48};
    static constexpr double cornerRadius = 8;
    static constexpr double magnificationScale = 1.5;

    explicit AndroidMagnifyingGlass(QGraphicsItem* parent = nullptr)
        : FramedMagnifyingGlass(offsetFromFocalPoint, cornerRadius, glassSize, magnificationScale,
                                OuterBoxShadow{QColor(0, 0, 0, 0x44), QPointF(), 6, 0}, parent)
    {
    }
};
