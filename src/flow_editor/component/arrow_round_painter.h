#pragma once

#include "flow_editor/component/arrow_heads.h"
#include "flow_editor/component/shape_painter.h"

// "arrow_round": a U-turn along the top, down the right side and back, ending in a head pointing left. Never filled.
class ArrowRoundBodyPainter : public ShapePainter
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
        addHeadLeft(p, QPointF(0, h));
        return p;
    }
    [[nodiscard]] bool fillsTransparent() const override { return true; }
};
