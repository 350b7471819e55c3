#pragma once

#include <QPointF>

#include <optional>

// A point of a stroke in memory (the controller's captured points, the smoother's
// input and output, a pen drawable's points): "x" and "y", with pressure or a
// width "w", and for legacy quadratic strokes an end point "x2", "y2". A key the
// input lacks stays absent.
struct StrokePoint {
    double x = 0;
    double y = 0;
    std::optional<double> w{};
    std::optional<double> x2{};
    std::optional<double> y2{};

    [[nodiscard]] QPointF pos() const { return {x, y}; }
    [[nodiscard]] bool hasControlEnd() const { return x2.has_value() && y2.has_value(); }
    bool operator==(const StrokePoint &) const = default;
};
