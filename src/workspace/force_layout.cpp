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
    // The steps until rest: as many as the usual calming takes while their pair visits stay
    // within the budget, else fewer, with the moves shrinking sooner and faster.
    const double pairs = double(vertexCount) * double(vertexCount - 1) / 2;
    const double toRest = std::log(0.9 * m_settings.restMove / m_settings.maxMove);
    m_calmAfter = m_settings.calmAfter;
    m_calm = m_settings.calm;
    m_restStep = m_calmAfter + int(std::ceil(toRest / std::log(m_calm)));
    if (pairs * m_restStep > m_settings.workBudget) {
        m_restStep = qMax(m_settings.fewestSteps, int(m_settings.workBudget / pairs));
        m_calmAfter = m_restStep * 2 / 5;
        m_calm = std::exp(toRest / (m_restStep - m_calmAfter));
    }
    // Circles about as wide as the room a vertex gets: in a big graph that is less than the usual
    // size.
    if (vertexCount > 150)
        m_radiusScale = qMax(0.35, std::sqrt(150.0 / vertexCount));
    for (int i = 0; i < vertexCount; ++i)
        m_positions.append(QPointF(view.left() + rng.generateDouble() * view.width(),
                                   view.top() + rng.generateDouble() * view.height()));
}

double ForceLayout::radius(int i) const
{
    return (16 + 2 * std::sqrt(double(m_degree.at(i)))) * m_radiusScale;
}

double ForceLayout::step()
{
    if (size() == 0) {
        m_nextRow = -1;
        return m_lastMove = 0;
    }
    if (!isStepping())
        beginStep();
    pushRows(nullptr, 0);
    return finishStep();
}

bool ForceLayout::advance(const QElapsedTimer &clock, qint64 deadlineNs)
{
    if (size() == 0) {
        m_nextRow = -1;
        m_lastMove = 0;
        return true;
    }
    if (!isStepping())
        beginStep();
    pushRows(&clock, deadlineNs);
    if (m_nextRow < size())
        return false;
    finishStep();
    return true;
}

void ForceLayout::beginStep()
{
    const int n = size();
    m_start = m_positions;
    m_forceX.assign(n, 0.0);
    m_forceY.assign(n, 0.0);
    m_nextRow = 0;
}

void ForceLayout::pushRows(const QElapsedTimer *clock, qint64 deadlineNs)
{
    // Every two vertices push each other apart. The far-reaching push grows with the edge counts;
    // the close-range one is strongest between vertices with few edges.
    const int n = size();
    const Settings &s = m_settings;
    const QPointF *places = m_start.constData();
    const int *degree = m_degree.constData();
    double *fx = m_forceX.data();
    double *fy = m_forceY.data();
    const double near = 2 * s.restLength;
    for (int i = m_nextRow; i < n; ++i) {
        const double mi = degree[i] + 1;
        const double xi = places[i].x();
        const double yi = places[i].y();
        for (int j = i + 1; j < n; ++j) {
            double dx = xi - places[j].x();
            double dy = yi - places[j].y();
            double dist2 = dx * dx + dy * dy;
            if (dist2 < 1e-6) {
                // Two vertices on the same spot: part them in a fixed direction.
                dx = 1 + (i % 3);
                dy = 1 + (j % 5);
                dist2 = dx * dx + dy * dy;
            }
            const double dist = std::sqrt(dist2);
            const double mj = degree[j] + 1;
            double f = s.repulsion * mi * mj * s.restLength / dist2;
            if (dist < near)
                f += s.closeRepulsion / (mi * mj) / dist2;
            const double px = dx / dist * f;
            const double py = dy / dist * f;
            fx[i] += px;
            fy[i] += py;
            fx[j] -= px;
            fy[j] -= py;
        }
        m_nextRow = i + 1;
        if (clock && clock->nsecsElapsed() >= deadlineNs)
            return;
    }
}

double ForceLayout::finishStep()
{
    const int n = size();
    const Settings &s = m_settings;
    // Springs along the edges.
    for (const auto &[a, b] : m_edges) {
        if (a == b || a < 0 || b < 0 || a >= n || b >= n)
            continue;
        const QPointF d = m_start.at(b) - m_start.at(a);
        const double dist = std::hypot(d.x(), d.y());
        if (dist < 1e-6)
            continue;
        const QPointF pull = d / dist * (s.stiffness * (dist - s.restLength) * s.restLength / 10);
        m_forceX[a] += pull.x();
        m_forceY[a] += pull.y();
        m_forceX[b] -= pull.x();
        m_forceY[b] -= pull.y();
    }

    const QPointF c = m_view.center();
    const QRectF box(c.x() - m_view.width() * s.boxShrink / 2, c.y() - m_view.height() * s.boxShrink / 2,
                     m_view.width() * s.boxShrink, m_view.height() * s.boxShrink);
    ++m_steps;
    const double calm = m_steps > m_calmAfter ? std::pow(m_calm, m_steps - m_calmAfter) : 1.0;
    double largest = 0;
    for (int i = 0; i < n; ++i) {
        if (m_pinned && *m_pinned == i)
            continue;
        // Back towards the box: a force of 0.6 of the distance outside it. (The place now, which
        // is the one the step began with unless a vertex was placed by hand meanwhile.)
        const QPointF p = m_positions.at(i);
        QPointF f(m_forceX[i], m_forceY[i]);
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
    m_start = QList<QPointF>();
    m_nextRow = -1;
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
