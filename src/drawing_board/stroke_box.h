#pragma once

#include <QPointF>

#include <algorithm>

// An axis-aligned box in canvas coordinates (left, right, top, bottom).
struct StrokeBox {
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
    bool operator==(const StrokeBox &) const = default;
};

// Whether box `b` meets region `r`: on each axis the centre or an edge of `b`
// lies inside `r` (edges included). A box that spans the region on an axis with
// its centre outside does not meet it.
[[nodiscard]] inline bool boxMeets(const StrokeBox &b, const StrokeBox &r)
{
    const auto inside = [](double v, double low, double high) { return low <= v && v <= high; };
    const bool xMeets = inside((b.left + b.right) / 2, r.left, r.right) || inside(b.left, r.left, r.right)
        || inside(b.right, r.left, r.right);
    const bool yMeets = inside((b.top + b.bottom) / 2, r.top, r.bottom) || inside(b.top, r.top, r.bottom)
        || inside(b.bottom, r.top, r.bottom);
    return xMeets && yMeets;
}

// A box grown point by point. The first point sets all four edges, wherever it
// lies (the origin included), then each point widens the box.
class RangeBox {
public:
    void grow(double x, double y)
    {
        if (m_empty) {
            m_box = {x, x, y, y};
            m_empty = false;
            return;
        }
        m_box.left = std::min(m_box.left, x);
        m_box.right = std::max(m_box.right, x);
        m_box.top = std::min(m_box.top, y);
        m_box.bottom = std::max(m_box.bottom, y);
    }
    void grow(const QPointF &p) { grow(p.x(), p.y()); }
    void reset() { *this = RangeBox(); }
    [[nodiscard]] bool isEmpty() const { return m_empty; }
    // All edges 0 while empty.
    [[nodiscard]] const StrokeBox &box() const { return m_box; }

private:
    StrokeBox m_box;
    bool m_empty = true;
};
