#pragma once

#include <QPainterPath>
#include <QPointF>

// Small arrowheads built on a 3.6 square centred on `e`.
inline void addHeadRight(QPainterPath &p, QPointF e)
{
    p.moveTo(e.x() + 4.2, e.y());
    p.lineTo(e.x() - 0.2, e.y() + 1.8);
    p.lineTo(e.x() - 0.2, e.y() - 1.8);
    p.closeSubpath();
}

inline void addHeadLeft(QPainterPath &p, QPointF e)
{
    p.moveTo(e.x() - 1.8, e.y());
    p.lineTo(e.x() + 1.8, e.y() + 1.8);
    p.lineTo(e.x() + 1.8, e.y() - 1.8);
    p.closeSubpath();
}
