/*
 * Traces three sides of a bracket and leaves the path open, since closing it would draw a fourth
 * side. For w = 100 the arms start at x = 90.
 */
#pragma once

#include "flow_editor/component/shape_painter.h"

// "comment_left": an open bracket on the right edge.
class CommentLeftPainter : public ShapePainter
{
public:
    using ShapePainter::ShapePainter;

protected:
    [[nodiscard]] QPainterPath outline(double w, double h) const override
    {
        QPainterPath p;
        p.moveTo(w - w / 10, 0);
        p.lineTo(w, 0);
        p.lineTo(w, h);
        p.lineTo(w - w / 10, h);

        return p;
    }
    [[nodiscard]] bool fillsTransparent() const override { return true; }
};
