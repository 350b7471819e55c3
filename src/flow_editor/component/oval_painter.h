/*
 * Fits one ellipse to the full box, so equal width and height give a circle.
 */
#pragma once

#include "flow_editor/component/shape_painter.h"

// "oval" and "junction": the inscribed ellipse.
class OvalPainter : public ShapePainter
{
public:
    using ShapePainter::ShapePainter;

protected:
    [[nodiscard]] QPainterPath outline(double w, double h) const override
    {
        QPainterPath p;
        p.addEllipse(QRectF(0, 0, w, h));
        return p;
    }
};
