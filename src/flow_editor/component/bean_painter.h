/*
 * Traces a closed outline with two mirrored pairs of curves. Each pair's control points share the
 * x of their meeting point, so they join at mid-height without a corner.
 */
#pragma once

#include "flow_editor/component/shape_painter.h"

// "bean": both sides rounded.
class BeanPainter : public ShapePainter
{
public:
    using ShapePainter::ShapePainter;

protected:
    [[nodiscard]] QPainterPath outline(double w, double h) const override
    {
        QPainterPath p;
        p.moveTo(w / 5, 0);
        p.lineTo(4 * w / 5, 0);
        p.quadTo(w, h / 6, w, h / 2);
        p.quadTo(w, 5 * h / 6, 4 * w / 5, h);
        p.lineTo(w / 5, h);
        p.quadTo(0, 5 * h / 6, 0, h / 2);
        p.quadTo(0, h / 6, w / 5, 0);
        p.closeSubpath();
        return p;
    }
};
