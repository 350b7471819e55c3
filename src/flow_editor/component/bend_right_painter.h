/*
 * Traces a closed outline whose sides both curve to the right. For w = 100, the corners run from x
 * = 0 to 90 and mid-height from 10 to 100.
 */
#pragma once

#include "flow_editor/component/shape_painter.h"

// "bend_right": the right side bulges out, the left side curves in.
class BendRightPainter : public ShapePainter
{
public:
    using ShapePainter::ShapePainter;

protected:
    [[nodiscard]] QPainterPath outline(double w, double h) const override
    {
        QPainterPath p;
        p.moveTo(0, 0);
        p.lineTo(9 * w / 10, 0);
        p.quadTo(w, h / 5, w, h / 2);
        p.quadTo(w, 4 * h / 5, 9 * w / 10, h);
        p.lineTo(0, h);
        p.quadTo(w / 10, 4 * h / 5, w / 10, h / 2);
        p.quadTo(w / 10, h / 5, 0, 0);
        p.closeSubpath();
        return p;
    }
};
