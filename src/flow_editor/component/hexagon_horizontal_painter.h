/*
 * Traces a closed six-point outline with its tips at mid-height. For w = 100 the flat top and
 * bottom edges run from x = 25 to 75.
 */
#pragma once

#include "flow_editor/component/shape_painter.h"

// "hexagon_horizontal": points left and right.
class HexagonHorizontalPainter : public ShapePainter
{
public:
    using ShapePainter::ShapePainter;

protected:
    [[nodiscard]] QPainterPath outline(double w, double h) const override
    {
        QPainterPath p;
        p.moveTo(w / 4, 0);
        p.lineTo(3 * w / 4, 0);
        p.lineTo(w, h / 2);
        p.lineTo(3 * w / 4, h);
        p.lineTo(w / 4, h);
        p.lineTo(0, h / 2);
        p.closeSubpath();
        return p;
    }
};
