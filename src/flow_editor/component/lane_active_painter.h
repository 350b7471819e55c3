#pragma once

#include "flow_editor/component/shape_painter.h"

// "lane_active": an activation bar, a box with corners rounded by 4.
class LaneActivePainter : public ShapePainter
{
public:
    using ShapePainter::ShapePainter;

protected:
    [[nodiscard]] QPainterPath outline(double w, double h) const override
    {
        QPainterPath p;
        p.addRoundedRect(QRectF(0, 0, w, h), 4, 4);
        return p;
    }
};
