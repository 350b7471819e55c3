/*
 * Traces a bracket from arm to arm and leaves the path open, since closing it would join the arm
 * ends. For w = 100 they reach x = 10.
 */
#pragma once

#include "flow_editor/component/shape_painter.h"

// "comment": an open bracket on the left edge.
class CommentPainter : public ShapePainter
{
public:
    using ShapePainter::ShapePainter;

protected:
    [[nodiscard]] QPainterPath outline(double w, double h) const override
    {
        QPainterPath p;
        p.moveTo(w / 10, 0);
        p.lineTo(0, 0);
        p.lineTo(0, h);
        p.lineTo(w / 10, h);

        return p;
    }
    [[nodiscard]] bool fillsTransparent() const override { return true; }
};
