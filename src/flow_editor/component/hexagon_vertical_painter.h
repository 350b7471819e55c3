/*
 * Traces a closed six-point outline with its tips at mid-width. For h = 100 the straight left and
 * right sides run from y = 25 to 75.
 */
#pragma once

#include "flow_editor/component/shape_painter.h"

// "hexagon_vertical": points up and down.
class HexagonVerticalPainter : public ShapePainter
{
public:
    using ShapePainter::ShapePainter;

protected:
    [[nodiscard]] QPainterPath outline(double w, double h) const override
    {
        QPainterPath p;
        p.moveTo(w / 2, 0);
        p.lineTo(w, h / 4);
        p.lineTo(w, 3 * h / 4);
        p.lineTo(w / 2, h);
        p.lineTo(0, 3 * h / 4);
        p.lineTo(0, h / 4);
        p.closeSubpath();
        return p;
    }
};
