/*
 * Draws one stroke down the right edge; the path encloses no area, so the line shows in the border
 * colour and the height sets its length.
 */
#pragma once

#include "flow_editor/component/arrow_heads.h"
#include "flow_editor/component/shape_painter.h"

// "vertical": one line along the right edge. Never filled.
class VerticalPainter : public ShapePainter
{
public:
    using ShapePainter::ShapePainter;

protected:
    [[nodiscard]] QPainterPath outline(double w, double h) const override
    {
        QPainterPath p;
        p.moveTo(w, 0);
        p.lineTo(w, h);
        return p;
    }
    [[nodiscard]] bool fillsTransparent() const override { return true; }
};
