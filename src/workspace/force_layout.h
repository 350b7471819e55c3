#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>

#include <optional>
#include <vector>

// The force-directed layout of the relation graph, without any view: vertices start at random
// places (a fixed seed gives the same start every time) and move step by step under
//   - a repulsion between every two vertices, growing with their edge counts and falling with
//     the square of their distance (constant 10);
//   - a spring along every edge towards its rest length (100, stiffness 0.003);
//   - a close-range repulsion, stronger between vertices with few edges (constant 100000);
//   - a pull back into the box (the view shrunk about its centre to 0.3 of its size): a vertex
//     outside it is pulled with 0.6 of its distance outside (so vertices may still leave the
//     visible area).
// A step moves each vertex by the sum of its forces divided by its radius, times 0.5 (at most
// maxMove). After `calmAfter` steps the moves shrink a little at every step, so the layout comes
// to rest; reheat() starts the count again (a vertex was dragged). A pinned vertex (the one being
// dragged) does not move by itself.
//
// A step costs a visit of every two vertices, so a big graph cannot make as many steps as a small
// one in the same time: when the steps up to rest would visit more than `workBudget` pairs, the
// moves begin to shrink sooner and faster, so that the layout comes to rest after about
// workBudget / pairs steps (never fewer than `fewestSteps`). The circles of a big graph are
// smaller (see radius()): its vertices lie closer together than their usual circles are wide.
//
// A step over many vertices costs a lot (every two of them push each other), so it can also be
// made in pieces: advance() works on the current step until a time limit and finishes it once
// every pair was visited. The pieces of a step see the places the step began with, so a step made
// in pieces moves the vertices exactly as step() does.
class ForceLayout
{
public:
    struct Settings
    {
        double repulsion = 10;
        double restLength = 100;
        double stiffness = 0.003;
        double closeRepulsion = 100000;
        double boxShrink = 0.3;
        double boxPull = 0.6;
        double stepFactor = 0.5;
        double speed = 1;
        double maxMove = 30;
        int calmAfter = 600;
        double calm = 0.995;
        // The largest move at which the layout is at rest.
        double restMove = 0.05;
        double workBudget = 3.6e8;
        int fewestSteps = 60;
    };

    ForceLayout() = default;
    ForceLayout(int vertexCount, const QList<QPair<int, int>> &edges, const QRectF &view, quint32 seed);
    ForceLayout(int vertexCount, const QList<QPair<int, int>> &edges, const QRectF &view, quint32 seed,
                Settings settings);

    // One step; returns the largest move of a vertex. Finishes a step begun by advance() first.
    double step();
    // Works on the next step until `deadlineNs` (a QElapsedTimer::nsecsElapsed() value of
    // `clock`) has passed, visiting at least one vertex's pairs; true when this finished a step
    // (its largest move is lastMove()).
    bool advance(const QElapsedTimer &clock, qint64 deadlineNs);
    // Whether a step was begun by advance() and is not finished yet.
    [[nodiscard]] bool isStepping() const { return m_nextRow >= 0; }
    // Steps until the largest move falls below `tolerance` or `maxSteps` were made; returns the
    // steps made.
    int run(int maxSteps, double tolerance = 0.05);

    [[nodiscard]] int size() const { return int(m_positions.size()); }
    [[nodiscard]] const QList<QPointF> &positions() const { return m_positions; }
    [[nodiscard]] QPointF position(int i) const { return m_positions.at(i); }
    void setPosition(int i, const QPointF &p) { m_positions[i] = p; }
    // The radius of a vertex's circle (bigger with more edges, smaller in a graph of more than
    // 150 vertices).
    [[nodiscard]] double radius(int i) const;
    // The step after which the largest move is below restMove at the latest (while nothing
    // reheats the layout), and the steps made since the start or the last reheat().
    [[nodiscard]] int restStep() const { return m_restStep; }
    [[nodiscard]] int steps() const { return m_steps; }
    [[nodiscard]] int degree(int i) const { return m_degree.at(i); }
    [[nodiscard]] const QList<QPair<int, int>> &edges() const { return m_edges; }
    void setPinned(std::optional<int> vertex) { m_pinned = vertex; }
    void setView(const QRectF &view) { m_view = view; }
    [[nodiscard]] double lastMove() const { return m_lastMove; }
    void reheat() { m_steps = 0; }

private:
    void beginStep();
    // Adds the pushes of vertex rows from m_nextRow on, until the clock passes the deadline (a
    // null clock: all rows).
    void pushRows(const QElapsedTimer *clock, qint64 deadlineNs);
    double finishStep();

    Settings m_settings;
    QList<QPointF> m_positions;
    QList<QPair<int, int>> m_edges;
    QList<int> m_degree;
    QRectF m_view;
    std::optional<int> m_pinned;
    double m_lastMove = 0;
    int m_steps = 0;
    // How the moves calm down for this graph (see workBudget), and the circles' scale.
    int m_calmAfter = 0;
    double m_calm = 1;
    int m_restStep = 0;
    double m_radiusScale = 1;
    // The step under way: the places it began with, the forces gathered so far and the next
    // vertex row to visit (-1: no step under way).
    QList<QPointF> m_start;
    std::vector<double> m_forceX;
    std::vector<double> m_forceY;
    int m_nextRow = -1;
};
