/*
 * Traces the box clockwise from the top left and closes it, so the starting corner is joined like
 * the others.
 */
#pragma once

#include "flow_editor/component/shape_painter.h"

// "rect" and "body": the box.
class RectPainter : public ShapePainter
{
public:
    using ShapePainter::ShapePainter;

protected:
    [[nodiscard]] QPainterPath outline(double w, double h) const override
    {
        QPainterPath p;
        p.moveTo(0, 0);
        p.lineTo(w, 0);
        p.lineTo(w, h);
        p.lineTo(0, h);
        p.closeSubpath();
        return p;
    }
};
