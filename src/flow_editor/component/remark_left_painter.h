/*
 * Draws an open brace from the top right to the bottom right, its curves sized by a tenth of the
 * width: w = 100 puts the spine at x = 90 and the tip at x = 80.
 */
#pragma once

#include "flow_editor/component/shape_painter.h"

// "remark_left": the mirror image of "remark", near the right edge.
class RemarkLeftPainter : public ShapePainter
{
public:
    using ShapePainter::ShapePainter;

protected:
    [[nodiscard]] QPainterPath outline(double w, double h) const override
    {
        QPainterPath p;
        const double r = w / 10;
        p.moveTo(w, 0);
        p.quadTo(w - r, 0, w - r, r);
        p.lineTo(w - r, h / 2 - r);
        p.quadTo(w - r, h / 2, w - 2 * r, h / 2);
        p.quadTo(w - r, h / 2, w - r, h / 2 + r);
        p.lineTo(w - r, h - r);
        p.quadTo(w - r, h, w, h);
        return p;
    }
    // A fill would close the open brace with a straight line along the right edge.
    [[nodiscard]] bool fillsTransparent() const override { return true; }
};
