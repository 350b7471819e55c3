#pragma once

#include "flow_editor/component/shape_painter.h"

// "lane_life": a lifeline, a header box with a dashed line down its middle.
class LaneLifePainter : public ShapePainter
{
public:
    using ShapePainter::ShapePainter;

protected:
    [[nodiscard]] QPainterPath outline(double w, double h) const override
    {
        QPainterPath p;
        p.addRect(QRectF(0, 0, w, 26));
        for (int i = 0; i < (h - 26) / 5; ++i) {
            p.moveTo(w / 2, 26 + 5 * i);
            p.lineTo(w / 2, 26 + 5 * i + 2);
        }
        return p;
    }
};
