/*
 * Draws a stick figure in units of a third of the width and ignores the height: w = 60 gives a
 * head 20 across and feet at y = 50.
 */
#pragma once

#include "flow_editor/component/shape_painter.h"

// "lane_user": an actor figure sized by the box width.
class UserPainter : public ShapePainter
{
public:
    using ShapePainter::ShapePainter;

protected:
    [[nodiscard]] QPainterPath outline(double w, double h) const override
    {
        QPainterPath p;
        const double u = w / 3;
        p.addEllipse(QRectF(QPointF(u, 0), QPointF(2 * u, u)));
        p.moveTo(0.7 * u, 1.4 * u);
        p.lineTo(2.3 * u, 1.4 * u);
        p.moveTo(1.5 * u, u);
        p.lineTo(1.5 * u, 1.8 * u);
        p.lineTo(0.8 * u, 2.5 * u);
        // Returns to the hip so that the second leg continues the same sub-path.
        p.lineTo(1.5 * u, 1.8 * u);
        p.lineTo(2.2 * u, 2.5 * u);
        return p;
    }
};
