/*
 * Traces a closed outline with square left corners; for w = 100 the top edge ends at x = 80 and
 * the curves reach 100 at mid-height.
 */
#pragma once

#include "flow_editor/component/shape_painter.h"

// "bean_right": the right side rounded.
class BeanRightPainter : public ShapePainter
{
public:
    using ShapePainter::ShapePainter;

protected:
    [[nodiscard]] QPainterPath outline(double w, double h) const override
    {
        QPainterPath p;
        p.moveTo(0, 0);
        p.lineTo(4 * w / 5, 0);
        p.quadTo(w, h / 6, w, h / 2);
        p.quadTo(w, 5 * h / 6, 4 * w / 5, h);
        p.lineTo(0, h);
        p.closeSubpath();
        return p;
    }
};
