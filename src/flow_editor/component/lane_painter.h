#pragma once

#include "flow_editor/component/shape_painter.h"

// "lane": a vertical swimlane with a 26 pixel header; not filled.
class LanePainter : public ShapePainter
{
public:
    using ShapePainter::ShapePainter;

protected:
    [[nodiscard]] QPainterPath outline(double w, double h) const override
    {
        QPainterPath p;
        p.addRect(QRectF(0, 0, w, h));
        p.moveTo(0, 26);
        p.lineTo(w, 26);
        return p;
    }
    [[nodiscard]] bool fillsTransparent() const override { return true; }
};
