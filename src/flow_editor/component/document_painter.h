/*
 * Traces a box whose bottom edge is two opposite curves. For h = 100 the wave rises to y = 80 and
 * dips to 100, so it stays inside the box.
 */
#pragma once

#include "flow_editor/component/shape_painter.h"

// "document": a wavy bottom edge.
class DocumentPainter : public ShapePainter
{
public:
    using ShapePainter::ShapePainter;

protected:
    [[nodiscard]] QPainterPath outline(double w, double h) const override
    {
        QPainterPath p;
        p.moveTo(0, 0);
        p.lineTo(w, 0);
        p.lineTo(w, 9 * h / 10);
        p.quadTo(3 * w / 4, 7 * h / 10, w / 2, 9 * h / 10);
        p.quadTo(w / 4, 11 * h / 10, 0, 9 * h / 10);
        p.closeSubpath();
        return p;
    }
};
