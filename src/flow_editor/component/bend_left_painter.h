/*
 * Traces a closed outline whose two sides curve the same way, each by a tenth of the width. For w
 * = 100, mid-height runs from x = 0 to 90, the corners from 10 to 100.
 */
#pragma once

#include "flow_editor/component/shape_painter.h"

// "bend_left": the left side bulges out, the right side curves in.
class BendLeftPainter : public ShapePainter
{
public:
    using ShapePainter::ShapePainter;

protected:
    [[nodiscard]] QPainterPath outline(double w, double h) const override
    {
        QPainterPath p;
        p.moveTo(w / 10, 0);
        p.lineTo(w, 0);
        p.quadTo(9 * w / 10, h / 5, 9 * w / 10, h / 2);
        p.quadTo(9 * w / 10, 4 * h / 5, w, h);
        p.lineTo(w / 10, h);
        p.quadTo(0, 4 * h / 5, 0, h / 2);
        p.quadTo(0, h / 5, w / 10, 0);
        p.closeSubpath();
        return p;
    }
};
