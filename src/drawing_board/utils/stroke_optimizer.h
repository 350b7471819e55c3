#pragma once

#include "drawing_board/stroke_point.h"

#include <vector>

// Smooths the captured points of a pen stroke: a moving average over 3 points,
// Douglas-Peucker simplification with a tolerance of 1.0, then Catmull-Rom
// resampling with 5 samples per segment. Keeps "w" where the input has it and
// never adds it. Holds no state.
class StrokeOptimizer {
public:
    // The smoothed stroke; a list of 2 points or fewer comes back unchanged.
    [[nodiscard]] std::vector<StrokePoint> optimizeStroke(const std::vector<StrokePoint> &points) const;

    static constexpr double kTolerance = 1.0;
    static constexpr int kSamplesPerSegment = 5;

private:
    [[nodiscard]] static std::vector<StrokePoint> applyMovingAverage(const std::vector<StrokePoint> &points);
    [[nodiscard]] static std::vector<StrokePoint> douglasPeucker(const std::vector<StrokePoint> &points);
    [[nodiscard]] static double perpendicularDistance(const StrokePoint &p, const StrokePoint &start,
                                                      const StrokePoint &end);
    [[nodiscard]] static std::vector<StrokePoint> bezierInterpolation(const std::vector<StrokePoint> &points);
    [[nodiscard]] static StrokePoint catmullRomInterpolate(const StrokePoint &p0, const StrokePoint &p1,
                                                           const StrokePoint &p2, const StrokePoint &p3, double t);
};
