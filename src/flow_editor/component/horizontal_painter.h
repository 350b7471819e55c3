#pragma once

#include "flow_editor/component/arrow_heads.h"
#include "flow_editor/component/shape_painter.h"

// "horizontal": one line 4 pixels below the bottom edge. Never filled.
class HorizontalPainter : public ShapePainter
{
public:
    using ShapePainter::ShapePainter;

protected:
    [[nodiscard]] QPainterPath outline(double w, double h) const override
    {
        QPainterPath p;
        p.moveTo(0, h + 4);
        p.lineTo(w, h + 4);
        return p;
    }
    [[nodiscard]] bool fillsTransparent() const override { return true; }
};
