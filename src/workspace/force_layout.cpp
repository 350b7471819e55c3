#include "workspace/force_layout.h"

#include <QRandomGenerator>

#include <cmath>

ForceLayout::ForceLayout(int vertexCount, const QList<QPair<int, int>> &edges, const QRectF &view, quint32 seed)
    : ForceLayout(vertexCount, edges, view, seed, Settings())
{
}

ForceLayout::ForceLayout(int vertexCount, const QList<QPair<int, int>> &edges, const QRectF &view, quint32 seed,
                         Settings settings)
    : m_settings(settings), m_edges(edges), m_view(view)
{
    QRandomGenerator rng(seed);
    m_positions.reserve(vertexCount);
    m_degree.fill(0, vertexCount);
    for (const auto &[a, b] : m_edges) {
        if (a >= 0 && a < vertexCount)
            ++m_degree[a];
        if (b >= 0 && b < vertexCount && b != a)
            ++m_degree[b];
    }
    for (int i = 0; i < vertexCount; ++i)
        m_positions.append(QPointF(view.left() + rng.generateDouble() * view.width(),
                                   view.top() + rng.generateDouble() * view.height()));
}

double ForceLayout::radius(int i) const
{
    return 16 + 2 * std::sqrt(double(m_degree.at(i)));
}

double ForceLayout::step()
{
    const int n = size();
    if (n == 0)
        return m_lastMove = 0;
    QList<QPointF> force(n, QPointF());
    const Settings &s = m_settings;

    // Every two vertices push each other apart. The far-reaching push grows with the edge counts;
    // the close-range one is strongest between vertices with few edges.
    for (int i = 0; i < n; ++i) {
        const double mi = m_degree.at(i) + 1;
        for (int j = i + 1; j < n; ++j) {
            QPointF d = m_positions.at(i) - m_positions.at(j);
            double dist2 = d.x() * d.x() + d.y() * d.y();
            if (dist2 < 1e-6) {
                // Two vertices on the same spot: part them in a fixed direction.
                d = QPointF(1 + (i % 3), 1 + (j % 5));
                dist2 = d.x() * d.x() + d.y() * d.y();
            }
            const double dist = std::sqrt(dist2);
            const double mj = m_degree.at(j) + 1;
            double f = s.repulsion * mi * mj * s.restLength / dist2;
            if (dist < 2 * s.restLength)
                f += s.closeRepulsion / (mi * mj) / dist2;
            const QPointF push = d / dist * f;
            force[i] += push;
            force[j] -= push;
        }
    }
    // Springs along the edges.
    for (const auto &[a, b] : m_edges) {
        if (a == b || a < 0 || b < 0 || a >= n || b >= n)
            continue;
        const QPointF d = m_positions.at(b) - m_positions.at(a);
        const double dist = std::hypot(d.x(), d.y());
        if (dist < 1e-6)
            continue;
        const QPointF pull = d / dist * (s.stiffness * (dist - s.restLength) * s.restLength / 10);
        force[a] += pull;
        force[b] -= pull;
    }

    const QPointF c = m_view.center();
    const QRectF box(c.x() - m_view.width() * s.boxShrink / 2, c.y() - m_view.height() * s.boxShrink / 2,
                     m_view.width() * s.boxShrink, m_view.height() * s.boxShrink);
    ++m_steps;
    const double calm = m_steps > s.calmAfter ? std::pow(s.calm, m_steps - s.calmAfter) : 1.0;
    double largest = 0;
    for (int i = 0; i < n; ++i) {
        if (m_pinned && *m_pinned == i)
            continue;
        // Back towards the box: a force of 0.6 of the distance outside it.
        const QPointF p = m_positions.at(i);
        QPointF f = force.at(i);
        if (p.x() < box.left())
            f.rx() += (box.left() - p.x()) * s.boxPull;
        else if (p.x() > box.right())
            f.rx() -= (p.x() - box.right()) * s.boxPull;
        if (p.y() < box.top())
            f.ry() += (box.top() - p.y()) * s.boxPull;
        else if (p.y() > box.bottom())
            f.ry() -= (p.y() - box.bottom()) * s.boxPull;
        QPointF move = f / radius(i) * s.stepFactor * s.speed * calm;
        const double len = std::hypot(move.x(), move.y());
        if (len > s.maxMove)
            move *= s.maxMove / len;
        largest = qMax(largest, std::hypot(move.x(), move.y()));
        m_positions[i] = p + move;
    }
    return m_lastMove = largest;
}

int ForceLayout::run(int maxSteps, double tolerance)
{
    for (int k = 0; k < maxSteps; ++k) {
        if (step() < tolerance)
            return k + 1;
    }
    return maxSteps;
}
