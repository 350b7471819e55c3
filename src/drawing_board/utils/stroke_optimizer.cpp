#include "drawing_board/utils/stroke_optimizer.h"

#include <cmath>
#include <utility>

std::vector<StrokePoint> StrokeOptimizer::optimizeStroke(const std::vector<StrokePoint> &points) const
{
    if (points.size() <= 2)
        return points;
    return bezierInterpolation(douglasPeucker(applyMovingAverage(points)));
}

std::vector<StrokePoint> StrokeOptimizer::applyMovingAverage(const std::vector<StrokePoint> &points)
{
    const size_t n = points.size();
    std::vector<StrokePoint> result;
    result.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const size_t from = i == 0 ? 0 : i - 1;
        const size_t to = std::min(n - 1, i + 1);
        double sx = 0;
        double sy = 0;
        for (size_t k = from; k <= to; ++k) {
            sx += points[k].x;
            sy += points[k].y;
        }
        const double count = double(to - from + 1);
        StrokePoint averaged;
        averaged.x = sx / count;
        averaged.y = sy / count;
        averaged.w = points[i].w; // widths are not averaged
        result.push_back(averaged);
    }
    return result;
}

// How it works: the recursive definition splits the run at its farthest point
// while that point lies more than the tolerance off the chord. The same splits
// are made here with an explicit stack of index ranges, so a stroke of any length
// cannot exhaust the call stack. Ranges are taken left to right; a kept point is
// the start of each final range, and the end of the last one closes the list.
std::vector<StrokePoint> StrokeOptimizer::douglasPeucker(const std::vector<StrokePoint> &points)
{
    if (points.empty())
        return {};
    if (points.size() == 1)
        return {points.front(), points.front()};
    std::vector<StrokePoint> result;
    std::vector<std::pair<size_t, size_t>> stack;
    stack.emplace_back(0, points.size() - 1);
    while (!stack.empty()) {
        const auto [first, last] = stack.back();
        stack.pop_back();
        double greatest = 0;
        size_t index = first; // relative index 0
        for (size_t i = first + 1; i < last; ++i) {
            const double distance = perpendicularDistance(points[i], points[first], points[last]);
            if (distance > greatest) {
                greatest = distance;
                index = i;
            }
        }
        if (greatest > kTolerance) {
            // Left half first: push the right one below it.
            stack.emplace_back(index, last);
            stack.emplace_back(first, index);
        } else {
            result.push_back(points[first]);
            if (stack.empty())
                result.push_back(points[last]);
        }
    }
    return result;
}

double StrokeOptimizer::perpendicularDistance(const StrokePoint &p, const StrokePoint &start, const StrokePoint &end)
{
    const double dx = end.x - start.x;
    const double dy = end.y - start.y;
    if (dx == 0 && dy == 0)
        return std::sqrt((p.x - start.x) * (p.x - start.x) + (p.y - start.y) * (p.y - start.y));
    return std::abs(dx * (start.y - p.y) - dy * (start.x - p.x)) / std::sqrt(dx * dx + dy * dy);
}

std::vector<StrokePoint> StrokeOptimizer::bezierInterpolation(const std::vector<StrokePoint> &points)
{
    const size_t m = points.size();
    if (m < 3)
        return points;
    std::vector<StrokePoint> result;
    result.reserve(kSamplesPerSegment * (m - 1));
    for (size_t i = 0; i + 1 < m; ++i) {
        const StrokePoint &p0 = points[i == 0 ? 0 : i - 1];
        const StrokePoint &p1 = points[i];
        const StrokePoint &p2 = points[i + 1];
        const StrokePoint &p3 = points[i + 2 < m ? i + 2 : i + 1];
        for (int j = 0; j < kSamplesPerSegment; ++j)
            result.push_back(catmullRomInterpolate(p0, p1, p2, p3, j / double(kSamplesPerSegment - 1)));
    }
    return result;
}

StrokePoint StrokeOptimizer::catmullRomInterpolate(const StrokePoint &p0, const StrokePoint &p1,
                                                   const StrokePoint &p2, const StrokePoint &p3, double t)
{
    const auto axis = [t](double v0, double v1, double v2, double v3) {
        const double m1 = (v2 - v0) * 0.5;
        const double m2 = (v3 - v1) * 0.5;
        const double t2 = t * t;
        const double t3 = t2 * t;
        return (2 * v1 - 2 * v2 + m1 + m2) * t3 + (-3 * v1 + 3 * v2 - 2 * m1 - m2) * t2 + m1 * t + v1;
    };
    StrokePoint point;
    point.x = axis(p0.x, p1.x, p2.x, p3.x);
    point.y = axis(p0.y, p1.y, p2.y, p3.y);
    point.w = p0.w;
    return point;
}
