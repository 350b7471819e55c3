#pragma once

#include "flow_editor/component/shape_painter.h"

// "round_rect": the box with corners rounded by 8 pixels whatever its size.
class RoundRectPainter : public ShapePainter
{
public:
    using ShapePainter::ShapePainter;

protected:
    [[nodiscard]] QPainterPath outline(double w, double h) const override
    {
        QPainterPath p;
        p.addRoundedRect(QRectF(0, 0, w, h), 8, 8);
        return p;
    }
};
