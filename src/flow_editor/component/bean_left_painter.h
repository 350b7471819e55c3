/*
 * Traces a clockwise outline with square right corners; on the left, two quadratic curves meet at
 * mid-height. For w = 100 they span x = 20 to 0.
 */
#pragma once

#include "flow_editor/component/shape_painter.h"

// "bean_left": the left side rounded.
class BeanLeftPainter : public ShapePainter
{
public:
    using ShapePainter::ShapePainter;

protected:
    [[nodiscard]] QPainterPath outline(double w, double h) const override
    {
        QPainterPath p;
        p.moveTo(w / 5, 0);
        p.lineTo(w, 0);
        p.lineTo(w, h);
        p.lineTo(w / 5, h);
        p.quadTo(0, 5 * h / 6, 0, h / 2);
        p.quadTo(0, h / 6, w / 5, 0);
        p.closeSubpath();
        return p;
    }
};
