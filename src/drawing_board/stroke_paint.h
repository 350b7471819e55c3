#pragma once

#include <QColor>
#include <QPainter>
#include <QPen>

#include <optional>

// The paint a stroke carries: outlines only (no fill), round caps and joins,
// its width and colour, and a blend mode (clear for the eraser).
struct StrokePaint {
    QColor color = QColor(0xFF000000u);
    double width = 1.6;
    Qt::PenCapStyle cap = Qt::RoundCap;
    Qt::PenJoinStyle join = Qt::RoundJoin;
    QPainter::CompositionMode blendMode = QPainter::CompositionMode_SourceOver;

    // A copy with `width`, or with its own width when none is given; everything
    // else stays. The pen painter draws each segment of a pressure stroke with it.
    [[nodiscard]] StrokePaint copyWith(std::optional<double> strokeWidth = std::nullopt) const
    {
        StrokePaint copy = *this;
        if (strokeWidth)
            copy.width = *strokeWidth;
        return copy;
    }

    // The pen that draws with this paint.
    [[nodiscard]] QPen pen() const
    {
        QPen p(color, width, Qt::SolidLine, cap, join);
        return p;
    }

    bool operator==(const StrokePaint &) const = default;
};

// A stroke's paint of `color` and `width` (the eraser adds the clear blend mode).
[[nodiscard]] inline StrokePaint makeStrokePaint(const QColor &color, double width)
{
    StrokePaint paint;
    paint.color = color;
    paint.width = width;
    return paint;
}
