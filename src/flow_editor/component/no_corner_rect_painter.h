/*
 * Cuts an eighth of the width and an eighth of the height off each corner, so an 80 × 40 box loses
 * 10 across and 5 down.
 */
#pragma once

#include "flow_editor/component/shape_painter.h"

// "no_corner_rect": the box with its corners cut off.
class NoCornerRectPainter : public ShapePainter
{
public:
    using ShapePainter::ShapePainter;

protected:
    [[nodiscard]] QPainterPath outline(double w, double h) const override
    {
        QPainterPath p;
        p.moveTo(w / 8, 0);
        p.lineTo(7 * w / 8, 0);
        p.lineTo(w, h / 8);
        p.lineTo(w, 7 * h / 8);
        p.lineTo(7 * w / 8, h);
        p.lineTo(w / 8, h);
        p.lineTo(0, 7 * h / 8);
        p.lineTo(0, h / 8);
        p.closeSubpath();
        return p;
    }
};
