#pragma once

#include "flow_editor/component/shape_painter.h"

// "lane_horizontal": a horizontal swimlane with a 26 pixel header on the left; not filled.
class LaneHorizontalPainter : public ShapePainter
{
public:
    using ShapePainter::ShapePainter;

protected:
    [[nodiscard]] QPainterPath outline(double w, double h) const override
    {
        QPainterPath p;
        p.addRect(QRectF(0, 0, w, h));
        p.moveTo(26, 0);
        p.lineTo(26, h);
        return p;
    }
    [[nodiscard]] bool fillsTransparent() const override { return true; }
};
