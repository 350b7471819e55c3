#pragma once

#include "flow_editor/component/arrow_heads.h"
#include "flow_editor/component/shape_painter.h"

// "horizontal_arrow_left": a line along the bottom edge with a head pointing left. Never filled.
class HorizontalArrowLeftPainter : public ShapePainter
{
public:
    using ShapePainter::ShapePainter;

protected:
    [[nodiscard]] QPainterPath outline(double w, double h) const override
    {
        QPainterPath p;
        p.moveTo(0, h);
        p.lineTo(w, h);
        p.lineTo(0, h);
        addHeadLeft(p, QPointF(0, h));
        return p;
    }
    [[nodiscard]] bool fillsTransparent() const override { return true; }
};
