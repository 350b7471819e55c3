/*
 * Slants both sides by a sixth of the width whatever the height: w = 120 starts the top edge at x
 * = 20 and ends the bottom edge at x = 100.
 */
#pragma once

#include "flow_editor/component/shape_painter.h"

// "rhomboid": a parallelogram leaning right.
class RhomboidPainter : public ShapePainter
{
public:
    using ShapePainter::ShapePainter;

protected:
    [[nodiscard]] QPainterPath outline(double w, double h) const override
    {
        QPainterPath p;
        p.moveTo(w / 6, 0);
        p.lineTo(w, 0);
        p.lineTo(5 * w / 6, h);
        p.lineTo(0, h);
        p.closeSubpath();
        return p;
    }
};
