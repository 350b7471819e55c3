#pragma once

#include "flow_editor/component/shape_painter.h"

// "remark": an open curly brace near the left edge, its tip pointing right.
class RemarkPainter : public ShapePainter
{
public:
    using ShapePainter::ShapePainter;

protected:
    [[nodiscard]] QPainterPath outline(double w, double h) const override
    {
        QPainterPath p;
        const double r = w / 10;
        p.moveTo(0, 0);
        p.quadTo(r, 0, r, r);
        p.lineTo(r, h / 2 - r);
        p.quadTo(r, h / 2, 2 * r, h / 2);
        p.quadTo(r, h / 2, r, h / 2 + r);
        p.lineTo(r, h - r);
        p.quadTo(r, h, 0, h);
        return p;
    }
    [[nodiscard]] bool fillsTransparent() const override { return true; }
};
