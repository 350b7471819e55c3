/*
 * Joins the four edge midpoints into a closed diamond; a box of 80 by 40 gives (0, 20), (40, 0),
 * (80, 20) and (40, 40).
 */
#pragma once

#include "flow_editor/component/shape_painter.h"

// "crystal": a diamond through the edge midpoints.
class CrystalPainter : public ShapePainter
{
public:
    using ShapePainter::ShapePainter;

protected:
    [[nodiscard]] QPainterPath outline(double w, double h) const override
    {
        QPainterPath p;
        p.moveTo(0, h / 2);
        p.lineTo(w / 2, 0);
        p.lineTo(w, h / 2);
        p.lineTo(w / 2, h);
        p.closeSubpath();
        return p;
    }
};
