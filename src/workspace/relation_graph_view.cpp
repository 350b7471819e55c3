#include "workspace/relation_graph_view.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRegion>
#include <QThreadPool>
#include <QStaticText>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace {

constexpr int kMaxSteps = 4000;
constexpr double kTolerance = 0.05;
constexpr double kMinZoom = 0.2;
constexpr double kMaxZoom = 4;
constexpr int kPanelRemovalMs = 500;
// How long a paint may spend measuring labels.
constexpr qint64 kLabelBudgetNs = 4000000;

double distanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF ab = b - a;
    const double len2 = ab.x() * ab.x() + ab.y() * ab.y();
    double t = len2 > 0 ? QPointF::dotProduct(p - a, ab) / len2 : 0;
    t = qBound(0.0, t, 1.0);
    const QPointF q = a + ab * t;
    return std::hypot(p.x() - q.x(), p.y() - q.y());
}

} // namespace

RelationGraphView::RelationGraphView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("relationGraphView"));
    setMouseTracking(true);
    // Every paint covers the whole view: what lies beneath it (the note's page in the editor
    // pane) is not painted with each frame of the graph.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_tick.setInterval(16);
    connect(&m_tick, &QTimer::timeout, this, &RelationGraphView::runSlice);
    m_panelRemoval.setSingleShot(true);
    m_panelRemoval.setInterval(kPanelRemovalMs);
    connect(&m_panelRemoval, &QTimer::timeout, this, [this] {
        delete m_panel;
        m_panel = nullptr;
    });
}

void RelationGraphView::setGraph(const QList<Vertex> &vertexes, const QList<Edge> &edges)
{
    bool same = vertexes.size() == m_vertexes.size() && edges.size() == m_edges.size();
    for (qsizetype i = 0; same && i < vertexes.size(); ++i)
        same = vertexes.at(i).id == m_vertexes.at(i).id;
    for (qsizetype i = 0; same && i < edges.size(); ++i)
        same = edges.at(i).srcId == m_edges.at(i).srcId && edges.at(i).dstId == m_edges.at(i).dstId;
    // The same notes with the same titles (the board hands over its graph at every notification)
    // keep their measured labels: measuring thousands of them takes several frames.
    bool sameLabels = same && m_labelSources.size() <= vertexes.size();
    for (qsizetype i = 0; sameLabels && i < m_labelSources.size(); ++i)
        sameLabels = m_labelSources.at(i) == labelSource(vertexes.at(i));
    if (!sameLabels) {
        m_labelSources.clear();
        m_labelTexts.clear();
        m_labelSizes.clear();
        m_labelStatic.clear();
    }
    m_circleImages.clear();
    m_circleLook.clear();
    ++m_lookGeneration;
    m_vertexes = vertexes;
    m_edges = edges;
    if (same && m_layout.size() == vertexes.size()) {
        update();
        return;
    }
    m_index.clear();
    for (int i = 0; i < int(vertexes.size()); ++i)
        m_index.insert(vertexes.at(i).id, i);
    QList<QPair<int, int>> pairs;
    for (const Edge &e : edges) {
        const int a = m_index.value(e.srcId, -1);
        const int b = m_index.value(e.dstId, -1);
        if (a >= 0 && b >= 0)
            pairs.append({a, b});
    }
    const QRectF view(QPointF(0, 0), QSizeF(qMax(width(), 200), qMax(height(), 200)));
    m_layout = ForceLayout(int(vertexes.size()), pairs, view, seed, layoutSettings);
    ++m_layoutGeneration;
    m_stepJob = false; // steps of the graph before are dropped when they come back
    m_reheated = false;
    m_zoom = 1;
    m_pan = QPointF();
    m_autoFit = true;
    m_steps = 0;
    setHover(std::nullopt, std::nullopt);
    delete m_panel;
    m_panel = nullptr;
    m_dragVertex.reset();
    m_tick.stop();
    m_resumeOnShow = false;
    if (m_layout.size() > 0)
        startLayout();
    fitView();
    update();
}

void RelationGraphView::startLayout()
{
    if (m_hidden)
        m_resumeOnShow = true;
    else
        m_tick.start();
}

void RelationGraphView::showEvent(QShowEvent *)
{
    m_hidden = false;
    if (std::exchange(m_resumeOnShow, false))
        m_tick.start();
}

void RelationGraphView::hideEvent(QHideEvent *)
{
    m_hidden = true;
    m_resumeOnShow = m_resumeOnShow || m_tick.isActive();
    m_tick.stop();
}

void RelationGraphView::runSlice()
{
    QElapsedTimer clock;
    clock.start();
    // As much of the layout as fits in the slice: whole steps while they are cheap, a part of one
    // when a step over many vertices takes longer than a slice (it goes on at the next tick).
    const qint64 deadline = qint64(sliceMs) * 1000000;
    if (!measureLabels(clock, deadline / 2))
        update();
    if (m_layout.size() >= layoutOnWorkerFrom) {
        startWorkerSteps();
        return;
    }
    bool stepped = false;
    do {
        if (!m_layout.advance(clock, deadline))
            break;
        stepped = true;
        ++m_steps;
        if (m_layout.lastMove() < kTolerance || m_steps >= kMaxSteps) {
            m_tick.stop();
            break;
        }
    } while (clock.nsecsElapsed() < deadline);
    if (stepped) {
        fitView();
        update();
    }
}

void RelationGraphView::startWorkerSteps()
{
    // A big graph's steps cost more than a frame: they are made on a worker from a copy of the
    // layout, a slice's worth at a time (at least one step), while this thread goes on drawing.
    // The next batch starts as soon as one comes back.
    if (m_stepJob)
        return;
    const qint64 deadline = qint64(sliceMs) * 1000000;
    m_stepJob = true;
    m_reheated = false;
    const QPointer<RelationGraphView> self(this);
    const int generation = m_layoutGeneration;
    const int stepsBefore = m_steps;
    QThreadPool::globalInstance()->start(
        [self, layout = m_layout, generation, stepsBefore, deadline]() mutable {
            QElapsedTimer watch;
            watch.start();
            int made = 0;
            bool done = false;
            do {
                layout.step();
                ++made;
                done = layout.lastMove() < kTolerance || stepsBefore + made >= kMaxSteps;
            } while (!done && watch.nsecsElapsed() < deadline);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, layout = std::move(layout), made, done, generation]() mutable {
                    if (self)
                        self->takeSteps(std::move(layout), made, done, generation);
                },
                Qt::QueuedConnection);
        });
}

void RelationGraphView::fitView()
{
    if (!m_autoFit || m_layout.size() == 0 || width() <= 0 || height() <= 0)
        return;
    QRectF box;
    for (int i = 0; i < m_layout.size(); ++i) {
        const QPointF c = m_layout.position(i);
        const double r = m_layout.radius(i);
        const QRectF circle(c.x() - r, c.y() - r, 2 * r, 2 * r);
        box = i == 0 ? circle : box.united(circle);
    }
    // Room for the labels centred below the outer circles, once they are measured.
    if (m_labelSizes.size() >= m_layout.size()) {
        QSizeF widest;
        for (const QSizeF &label : std::as_const(m_labelSizes))
            widest = widest.expandedTo(label);
        box.adjust(-widest.width() / 2, 0, widest.width() / 2, widest.height() + 2);
    }
    QRectF target = QRectF(rect()).marginsRemoved(fitMargins.toMarginsF());
    if (target.width() < width() / 2.0 || target.height() < height() / 2.0)
        target = QRectF(rect()).adjusted(20, 20, -20, -20);
    if (target.width() < 1 || target.height() < 1)
        target = rect();
    const double fit = qMin(target.width() / box.width(), target.height() / box.height());
    const double zoom = qBound(kMinZoom, qMin(1.0, fit), kMaxZoom);
    // While the layout runs the zoom changes in steps of a few per cent (the circles are drawn
    // anew at every zoom): out a little further than needed, in only when that gains more.
    if (!m_tick.isActive())
        m_zoom = zoom;
    else if (zoom < m_zoom)
        m_zoom = qMax(kMinZoom, zoom * 0.97);
    else if (zoom > m_zoom * 1.03)
        m_zoom = zoom;
    m_pan = target.center() - box.center() * m_zoom;
}

void RelationGraphView::takeSteps(ForceLayout stepped, int made, bool done, int generation)
{
    if (generation != m_layoutGeneration)
        return;
    m_stepJob = false;
    // What happened here meanwhile holds: a vertex held by the pointer stays under it, the view's
    // size and the pinned vertex are the present ones, and a drag wakes the layout again.
    const std::optional<int> held = m_dragVertex;
    const QPointF heldAt = held ? m_layout.position(*held) : QPointF();
    const bool reheated = m_reheated;
    const QRectF view = QRectF(QPointF(0, 0), QSizeF(qMax(width(), 200), qMax(height(), 200)));
    m_layout = std::move(stepped);
    m_layout.setView(view);
    m_layout.setPinned(held);
    if (held)
        m_layout.setPosition(*held, heldAt);
    m_steps += made;
    if (reheated) {
        m_layout.reheat();
        m_reheated = false;
    } else if (done) {
        m_tick.stop();
        m_resumeOnShow = false;
    }
    fitView();
    update();
    if (m_tick.isActive())
        startWorkerSteps();
}

void RelationGraphView::resizeEvent(QResizeEvent *)
{
    m_layout.setView(QRectF(QPointF(0, 0), QSizeF(qMax(width(), 200), qMax(height(), 200))));
    fitView();
}

std::optional<int> RelationGraphView::vertexAt(QPointF viewPoint) const
{
    const QPointF g = toGraph(viewPoint);
    for (int i = m_layout.size() - 1; i >= 0; --i) {
        const QPointF d = m_layout.position(i) - g;
        if (std::hypot(d.x(), d.y()) <= m_layout.radius(i))
            return i;
    }
    return std::nullopt;
}

std::optional<int> RelationGraphView::edgeAt(QPointF viewPoint) const
{
    for (int k = 0; k < int(m_layout.edges().size()); ++k) {
        const auto &[a, b] = m_layout.edges().at(k);
        if (distanceToSegment(viewPoint, toView(m_layout.position(a)), toView(m_layout.position(b))) <= 4)
            return k;
    }
    return std::nullopt;
}

bool RelationGraphView::faded(int vertex) const
{
    if (m_hoverVertex)
        return vertex != *m_hoverVertex && !m_neighbours.contains(vertex);
    if (m_hoverEdge) {
        const auto &[a, b] = m_layout.edges().at(*m_hoverEdge);
        return vertex != a && vertex != b;
    }
    return false;
}

void RelationGraphView::setHover(std::optional<int> vertex, std::optional<int> edge)
{
    if (vertex == m_hoverVertex && edge == m_hoverEdge)
        return;
    const bool hadHover = m_hoverVertex || m_hoverEdge;
    m_hoverVertex = vertex;
    m_hoverEdge = vertex ? std::nullopt : edge;
    m_neighbours.clear();
    if (m_hoverVertex) {
        for (const auto &[a, b] : m_layout.edges()) {
            if (a == *m_hoverVertex)
                m_neighbours.insert(b);
            if (b == *m_hoverVertex)
                m_neighbours.insert(a);
        }
    }
    if (m_hoverVertex && vertexPanelBuilder) {
        m_panelRemoval.stop();
        delete m_panel;
        m_panel = vertexPanelBuilder(m_vertexes.at(*m_hoverVertex), toView(m_layout.position(*m_hoverVertex)),
                                     m_layout.radius(*m_hoverVertex) * m_zoom, this);
    } else if (m_hoverEdge && edgePanelBuilder) {
        m_panelRemoval.stop();
        delete m_panel;
        // The layout's edge list skips edges whose ends are unknown: find the edge by its ends.
        const auto &[a, b] = m_layout.edges().at(*m_hoverEdge);
        for (const Edge &e : std::as_const(m_edges)) {
            if (e.srcId == m_vertexes.at(a).id && e.dstId == m_vertexes.at(b).id) {
                m_panel = edgePanelBuilder(
                    e, (toView(m_layout.position(a)) + toView(m_layout.position(b))) / 2, this);
                break;
            }
        }
    } else if (hadHover && m_panel) {
        m_panelRemoval.start();
    }
    if (m_panel) {
        m_panel->show();
        m_panel->raise();
    }
    update();
}

void RelationGraphView::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(m_pan);
    p.scale(m_zoom, m_zoom);
    p.setFont(labelFont());
    // What is drawn outside the part to paint leaves no pixel: it is skipped (lines and circles
    // a little beyond the edge still count, for their pens and smoothing).
    const QRectF visible = QRectF(toGraph(event->rect().topLeft()), toGraph(event->rect().bottomRight() + QPoint(1, 1)))
                               .adjusted(-4, -4, 4, 4);
    // The labels are measured a few milliseconds at a time (thousands of them take longer than a
    // frame), by the layout's ticks while they run, else here; they are placed and drawn once all
    // are measured.
    QElapsedTimer clock;
    clock.start();
    const bool measuredBefore = m_labelTexts.size() >= m_layout.size();
    const bool labelsReady = m_tick.isActive() ? measuredBefore : measureLabels(clock, kLabelBudgetNs);
    if (!labelsReady && !m_tick.isActive())
        QTimer::singleShot(0, this, qOverload<>(&QWidget::update));
    // The view fitted before the labels were measured makes room for them now.
    if (labelsReady && !measuredBefore && m_autoFit)
        QTimer::singleShot(0, this, [this] {
            fitView();
            update();
        });

    // A big graph takes longer to draw than a frame: its picture comes from a worker as an image,
    // drawn from the places of a moment before.
    if (m_layout.edges().size() >= linesOnWorkerFrom) {
        SceneFrame wanted = currentFrame(labelsReady);
        if (!m_scene || !m_scene->sameInput(wanted))
            requestScene(std::move(wanted));
        p.resetTransform();
        QRegion bare(rect());
        if (m_scene && m_scene->edges == m_layout.edges() && m_scene->positions.size() == m_layout.size()) {
            // Made at another pan or zoom: moved and scaled to the present ones until made again.
            // The image is opaque: only the part of the view it leaves free is filled.
            const double scale = m_zoom / m_scene->zoom;
            const QRectF target(m_pan - m_scene->pan * scale, QSizeF(m_scene->size) * scale);
            const QRect inside(QPoint(int(std::ceil(target.left())), int(std::ceil(target.top()))),
                               QPoint(int(std::floor(target.right())) - 1, int(std::floor(target.bottom())) - 1));
            if (inside.isValid())
                bare -= inside;
            for (const QRect &r : bare)
                p.fillRect(r, background);
            p.translate(target.topLeft());
            p.scale(scale, scale);
            p.drawImage(QPointF(0, 0), m_scene->image);
            return;
        }
        p.fillRect(rect(), background);
        return;
    }
    p.save();
    p.resetTransform();
    p.fillRect(rect(), background);
    p.restore();
    m_scene.reset();
    prepareCircles(m_layout.positions(), visible, true);
    SceneFrame frame = currentFrame(labelsReady);
    drawScene(p, frame, visible);
    if (labelsReady)
        frame.boxes = placeLabels(frame.positions, frame.radii, frame.labelSizes, frame.order);
    drawLabels(p, frame, visible);
}

bool RelationGraphView::SceneFrame::sameInput(const SceneFrame &o) const
{
    return positions == o.positions && edges == o.edges && looks == o.looks && radii == o.radii && faded == o.faded
        && circleLook == o.circleLook && lookGeneration == o.lookGeneration && labelSizes == o.labelSizes
        && order == o.order && labelFont == o.labelFont && labelColor == o.labelColor && background == o.background
        && size == o.size && ratio == o.ratio && pan == o.pan && zoom == o.zoom
        && color == o.color;
}

RelationGraphView::SceneFrame RelationGraphView::currentFrame(bool labelsReady)
{
    SceneFrame frame;
    frame.positions = m_layout.positions();
    frame.edges = m_layout.edges();
    frame.size = size();
    frame.ratio = devicePixelRatioF();
    frame.pan = m_pan;
    frame.zoom = m_zoom;
    frame.color = lineColor;
    frame.labelColor = labelColor;
    frame.background = background;
    const int n = m_layout.size();
    const bool hovering = m_hoverVertex || m_hoverEdge;
    frame.looks.reserve(frame.edges.size());
    for (int k = 0; k < int(frame.edges.size()); ++k) {
        const auto &[a, b] = frame.edges.at(k);
        const bool isHovered = m_hoverEdge && *m_hoverEdge == k;
        const bool dim = hovering && (faded(a) || faded(b)) && !isHovered;
        frame.looks.append(isHovered ? 2 : (dim ? 1 : 0));
    }
    frame.radii.reserve(n);
    frame.faded.reserve(n);
    frame.order.reserve(n);
    for (int i = 0; i < n; ++i) {
        frame.radii.append(m_layout.radius(i));
        frame.faded.append(hovering && faded(i) ? 1 : 0);
        frame.order.append(i);
    }
    // The circles' looks (a frame made on the worker makes the images it lacks there; the view's
    // own paint has made those of the part it paints).
    if (m_layout.edges().size() >= linesOnWorkerFrom)
        prepareCircles(frame.positions, frameVisible(frame), false);
    frame.circleLook = m_circleLook;
    frame.circles = m_circleImages;
    frame.lookColors = m_lookColors;
    frame.lookRadius = m_lookRadius;
    frame.circleZoom = m_circleZoom;
    frame.lookGeneration = m_lookGeneration;
    // The labels choose their places with the hovered vertex, its neighbours and the most
    // connected vertices first.
    std::stable_sort(frame.order.begin(), frame.order.end(), [this, &frame](int a, int b) {
        const auto rank = [this, &frame](int i) {
            return (m_hoverVertex && *m_hoverVertex == i ? 2000000 : 0) + (frame.faded.at(i) ? 0 : 1000000)
                + m_layout.degree(i);
        };
        return rank(a) > rank(b);
    });
    if (labelsReady) {
        frame.labelSizes = m_labelSizes;
        frame.labelTexts = m_labelTexts;
        frame.labelFont = labelFont().toString();
    }
    return frame;
}

QRectF RelationGraphView::frameVisible(const SceneFrame &frame)
{
    return QRectF((QPointF(0, 0) - frame.pan) / frame.zoom,
                  (QPointF(frame.size.width() + 1, frame.size.height() + 1) - frame.pan) / frame.zoom)
        .adjusted(-4, -4, 4, 4);
}

void RelationGraphView::drawScene(QPainter &p, const SceneFrame &frame, const QRectF &visible)
{
    drawLines(p, frame, visible);
    // The circles are stamped from images made once per look (tags, size and zoom): filling a
    // shaded circle costs far more than copying one.
    p.save();
    p.resetTransform();
    double opacity = 1;
    p.setOpacity(opacity);
    for (int i = 0; i < int(frame.positions.size()); ++i) {
        const QPointF c = frame.positions.at(i);
        const double r = frame.radii.at(i);
        if (!visible.intersects(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r)))
            continue;
        const int look = frame.circleLook.value(i, -1);
        if (look < 0 || look >= frame.circles.size() || frame.circles.at(look).isNull())
            continue;
        const double wanted = frame.faded.at(i) ? 0.3 : 1.0;
        if (wanted != opacity)
            p.setOpacity(opacity = wanted);
        const QImage &circle = frame.circles.at(look);
        const QSizeF size = circle.deviceIndependentSize();
        const QPointF at = c * frame.zoom + frame.pan;
        p.drawImage(QPointF(at.x() - size.width() / 2, at.y() - size.height() / 2), circle);
    }
    p.restore();
}

void RelationGraphView::drawLabelTexts(QPainter &p, const SceneFrame &frame, const QRectF &visible)
{
    if (frame.boxes.size() != frame.positions.size() || frame.labelTexts.size() != frame.positions.size())
        return;
    QFont font;
    font.fromString(frame.labelFont);
    p.setFont(font);
    p.setPen(frame.labelColor);
    double opacity = 1;
    p.setOpacity(opacity);
    for (int i = 0; i < int(frame.boxes.size()); ++i) {
        const std::optional<QRectF> &box = frame.boxes.at(i);
        if (!box || !visible.intersects(*box) || frame.labelTexts.at(i).isEmpty())
            continue;
        const double wanted = frame.faded.at(i) ? 0.3 : 1.0;
        if (wanted != opacity)
            p.setOpacity(opacity = wanted);
        // Laid out as the view's own texts are, so that the glyphs fall on the same pixels.
        QStaticText text(frame.labelTexts.at(i));
        text.setTextFormat(Qt::PlainText);
        text.prepare(p.transform(), font);
        p.drawStaticText(box->topLeft() + QPointF(2, 0), text);
    }
    p.setOpacity(1);
}

void RelationGraphView::drawLabels(QPainter &p, const SceneFrame &frame, const QRectF &visible)
{
    if (frame.boxes.size() != frame.positions.size() || m_labelStatic.size() != frame.positions.size())
        return;
    p.setPen(labelColor);
    double opacity = 1;
    p.setOpacity(opacity);
    for (int i = 0; i < int(frame.boxes.size()); ++i) {
        const std::optional<QRectF> &box = frame.boxes.at(i);
        if (!box || !visible.intersects(*box))
            continue;
        const double wanted = frame.faded.at(i) ? 0.3 : 1.0;
        if (wanted != opacity)
            p.setOpacity(opacity = wanted);
        // Laid out once: the box is the text's width plus 2 on each side and its height.
        QStaticText &text = m_labelStatic[i];
        if (text.text().isEmpty() && !m_labelTexts.at(i).isEmpty()) {
            text.setText(m_labelTexts.at(i));
            text.setTextFormat(Qt::PlainText);
            text.setPerformanceHint(QStaticText::AggressiveCaching);
            text.prepare(p.transform(), p.font());
        }
        p.drawStaticText(box->topLeft() + QPointF(2, 0), text);
    }
    p.setOpacity(1);
}

// The lines in one path per look (full, faded, the hovered one): one stroke for thousands of lines
// instead of one each. `p` is set up for graph coordinates; what lies outside `visible` is skipped.
void RelationGraphView::drawLines(QPainter &p, const SceneFrame &frame, const QRectF &visible)
{
    const QList<double> &radii = frame.radii;
    QPainterPath full;
    QPainterPath dimmed;
    QPainterPath hovered;
    for (int k = 0; k < int(frame.edges.size()); ++k) {
        const auto &[a, b] = frame.edges.at(k);
        const QPointF pa = frame.positions.at(a);
        const QPointF pb = frame.positions.at(b);
        if (a == b) {
            const double r = radii.at(a);
            if (!visible.intersects(QRectF(pa.x(), pa.y() - 1.3 * r, 1.3 * r, 1.3 * r)))
                continue;
        } else if (!visible.intersects(QRectF(pa, pb).normalized().adjusted(-2, -2, 2, 2))) {
            continue;
        }
        const char look = frame.looks.at(k);
        QPainterPath &path = look == 2 ? hovered : (look == 1 ? dimmed : full);
        if (a == b) {
            const double r = radii.at(a);
            path.addEllipse(pa + QPointF(r * 0.7, -r * 0.7), r * 0.6, r * 0.6);
        } else {
            path.moveTo(pa);
            path.lineTo(pb);
        }
    }
    p.setBrush(Qt::NoBrush);
    for (const auto &[path, alpha, width] : {std::tuple<const QPainterPath &, double, double>{dimmed, 0.3, 1.2},
                                             {full, 1.0, 1.2},
                                             {hovered, 1.0, 2.5}}) {
        if (path.isEmpty())
            continue;
        QColor c = frame.color;
        c.setAlphaF(alpha);
        p.strokePath(path, QPen(c, width));
    }
}

// How it works: one picture at a time is made on the pool; the frame asked for meanwhile waits as
// the next one (a newer one replaces it) and starts when the running one is done. The result comes
// back to this thread through a queued call, which a deleted view never receives.
void RelationGraphView::requestScene(SceneFrame frame)
{
    if (m_sceneJob)
        return; // the running job is followed by a look at the frame wanted then
    m_sceneJob = true;
    const QPointer<RelationGraphView> self(this);
    QThreadPool::globalInstance()->start([self, frame = std::move(frame)]() mutable {
        // Opaque, like the window it is shown in: its texts are smoothed the same way.
        QImage image((QSizeF(frame.size) * frame.ratio).toSize().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        image.setDevicePixelRatio(frame.ratio);
        image.fill(frame.background);
        if (frame.labelSizes.size() == frame.positions.size())
            frame.boxes = placeLabels(frame.positions, frame.radii, frame.labelSizes, frame.order);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.translate(frame.pan);
            p.scale(frame.zoom, frame.zoom);
            const QRectF visible = frameVisible(frame);
            for (int i = 0; i < int(frame.positions.size()); ++i) {
                const int look = frame.circleLook.value(i, -1);
                if (look < 0 || look >= frame.circles.size() || !frame.circles.at(look).isNull())
                    continue;
                const QPointF c = frame.positions.at(i);
                const double r = frame.radii.at(i);
                if (visible.intersects(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r)))
                    frame.circles[look] = makeCircle(frame.lookColors.at(look),
                                                     frame.lookRadius.at(look) * frame.circleZoom, frame.ratio);
            }
            drawScene(p, frame, visible);
            drawLabelTexts(p, frame, visible);
        }
        frame.image = std::move(image);
        // Back on the application's thread, where the view (if it still exists) lives.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, frame = std::move(frame)]() mutable {
                if (!self)
                    return;
                self->m_sceneJob = false;
                // The circles made there are kept while the graph and zoom are the same.
                if (frame.lookGeneration == self->m_lookGeneration && frame.circleZoom == self->m_circleZoom
                    && frame.circles.size() == self->m_circleImages.size()) {
                    for (qsizetype k = 0; k < frame.circles.size(); ++k) {
                        if (self->m_circleImages.at(k).isNull() && !frame.circles.at(k).isNull())
                            self->m_circleImages[k] = frame.circles.at(k);
                    }
                }
                self->m_scene = std::move(frame);
                // The next paint compares the frame with the present one and asks again if needed.
                self->update();
            },
            Qt::QueuedConnection);
    });
}

QString RelationGraphView::labelSource(const Vertex &vertex) const
{
    return vertexLabel ? vertexLabel(vertex) : vertex.title;
}

QFont RelationGraphView::labelFont() const
{
    QFont labels = font();
    labels.setPixelSize(12);
    return labels;
}

bool RelationGraphView::measureLabels(const QElapsedTimer &clock, qint64 deadlineNs)
{
    if (m_labelTexts.size() >= m_layout.size())
        return true;
    const QFontMetrics metrics(labelFont());
    for (qsizetype i = m_labelTexts.size(); i < m_layout.size(); ++i) {
        m_labelSources.append(labelSource(m_vertexes.at(i)));
        const QString label = metrics.elidedText(m_labelSources.last(), Qt::ElideRight, 160);
        m_labelTexts.append(label);
        m_labelSizes.append(QSizeF(metrics.horizontalAdvance(label) + 4, metrics.height()));
        m_labelStatic.append(QStaticText());
        if (clock.nsecsElapsed() >= deadlineNs)
            break;
    }
    return m_labelTexts.size() >= m_layout.size();
}

void RelationGraphView::prepareCircles(const QList<QPointF> &positions, const QRectF &visible, bool makeImages)
{
    const int n = m_layout.size();
    if (m_circleLook.size() != n) {
        // Each vertex's look: its tags and radius (which follows from its edge count).
        m_circleLook.clear();
        m_circleImages.clear();
        m_lookColors.clear();
        m_lookRadius.clear();
        m_circleLook.reserve(n);
        QHash<QPair<QString, int>, int> looks;
        for (int i = 0; i < n; ++i) {
            const Vertex &v = m_vertexes.at(i);
            const QPair<QString, int> key(v.tags.isEmpty() ? v.tag : v.tags.join(QChar(0)), m_layout.degree(i));
            auto it = looks.constFind(key);
            if (it == looks.constEnd()) {
                it = looks.insert(key, int(m_circleImages.size()));
                m_circleImages.append(QImage());
                QList<QColor> colors;
                for (const QString &tag : v.tags.isEmpty() ? QStringList{v.tag} : v.tags)
                    colors.append(tagColor ? tagColor(tag) : QColor(Qt::gray));
                m_lookColors.append(colors);
                m_lookRadius.append(m_layout.radius(i));
            }
            m_circleLook.append(*it);
        }
        ++m_lookGeneration;
    }
    const double ratio = devicePixelRatioF();
    if (m_circleZoom != m_zoom * ratio) {
        for (QImage &image : m_circleImages)
            image = QImage();
        m_circleZoom = m_zoom * ratio;
    }
    for (int i = 0; makeImages && i < n && i < int(positions.size()); ++i) {
        const int look = m_circleLook.at(i);
        if (!m_circleImages.at(look).isNull())
            continue;
        const QPointF c = positions.at(i);
        const double radius = m_lookRadius.at(look);
        if (visible.intersects(QRectF(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius)))
            m_circleImages[look] = makeCircle(m_lookColors.at(look), radius * m_circleZoom, ratio);
    }
}

QImage RelationGraphView::makeCircle(const QList<QColor> &colors, double r, qreal ratio)
{
    // The circle centred in an image of whole pixels, drawn as it would be on the view.
    const int side = int(std::ceil(2 * r)) + 2;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter ip(&image);
        ip.setRenderHint(QPainter::Antialiasing);
        const QPointF center(side / 2.0, side / 2.0);
        QRadialGradient fill(center, r);
        for (qsizetype t = 0; t < colors.size(); ++t) {
            fill.setColorAt(colors.size() == 1 ? 0 : double(t) / double(colors.size() - 1), colors.at(t));
            if (colors.size() == 1)
                fill.setColorAt(1, colors.at(t));
        }
        ip.setPen(Qt::NoPen);
        ip.setBrush(fill);
        ip.drawEllipse(center, r, r);
    }
    image.setDevicePixelRatio(ratio);
    return image;
}

namespace {

// Rectangles sorted into square cells, so that those near a place are found without looking at
// all of them.
class RectGrid
{
public:
    void insert(const QRectF &r, int item)
    {
        forCells(r, [&](quint64 key) {
            m_cells[key].append(item);
            return false;
        });
    }
    // Calls `hit(item)` for every item whose cells meet those of `r` (an item may come more than
    // once); stops and returns true as soon as `hit` does.
    template<typename Hit>
    bool any(const QRectF &r, Hit hit) const
    {
        return forCells(r, [&](quint64 key) {
            const auto it = m_cells.constFind(key);
            if (it == m_cells.constEnd())
                return false;
            for (const int item : *it) {
                if (hit(item))
                    return true;
            }
            return false;
        });
    }

private:
    static constexpr double kCell = 64;
    static qint32 cellOf(double v) { return qint32(std::floor(qBound(-1e8, v / kCell, 1e8))); }
    template<typename Visit>
    static bool forCells(const QRectF &r, Visit visit)
    {
        const qint32 x0 = cellOf(r.left());
        const qint32 x1 = cellOf(r.right());
        const qint32 y0 = cellOf(r.top());
        const qint32 y1 = cellOf(r.bottom());
        for (qint32 x = x0; x <= x1; ++x) {
            for (qint32 y = y0; y <= y1; ++y) {
                if (visit((quint64(quint32(x)) << 32) | quint32(y)))
                    return true;
            }
        }
        return false;
    }
    QHash<quint64, QList<int>> m_cells;
};

} // namespace

QList<std::optional<QRectF>> RelationGraphView::placeLabels(const QList<QPointF> &centers, const QList<double> &radii,
                                                            const QList<QSizeF> &sizes, const QList<int> &order)
{
    const qsizetype count = centers.size();
    QList<std::optional<QRectF>> boxes(count);
    // Circles and placed labels are looked up by place: a label only meets what lies near it.
    RectGrid circles;
    for (qsizetype j = 0; j < count; ++j) {
        const QPointF c = centers.at(j);
        const double r = radii.at(j);
        circles.insert(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), int(j));
    }
    RectGrid labels;
    QList<QRectF> placed;
    const auto coversCircle = [&](const QRectF &box, qsizetype own) {
        return circles.any(box, [&](int j) {
            if (j == own)
                return false;
            // The circle against the box: the box's nearest point to the centre lies inside it.
            const QPointF c = centers.at(j);
            const QPointF nearest(qBound(box.left(), c.x(), box.right()), qBound(box.top(), c.y(), box.bottom()));
            return std::hypot(nearest.x() - c.x(), nearest.y() - c.y()) < radii.at(j);
        });
    };
    const auto coversLabel = [&](const QRectF &box) {
        return labels.any(box, [&](int k) { return placed.at(k).intersects(box); });
    };
    for (const int i : order) {
        if (i < 0 || i >= count)
            continue;
        const QPointF c = centers.at(i);
        const double r = radii.at(i);
        const QSizeF size = sizes.at(i);
        const QList<QRectF> candidates = {
            QRectF(QPointF(c.x() - size.width() / 2, c.y() + r + 2), size),
            QRectF(QPointF(c.x() - size.width() / 2, c.y() - r - 2 - size.height()), size),
            QRectF(QPointF(c.x() + r + 4, c.y() - size.height() / 2), size),
            QRectF(QPointF(c.x() - r - 4 - size.width(), c.y() - size.height() / 2), size),
        };
        std::optional<QRectF> chosen;
        for (const QRectF &box : candidates) {
            if (!coversLabel(box) && !coversCircle(box, i)) {
                chosen = box;
                break;
            }
        }
        for (qsizetype k = 0; !chosen && k < candidates.size(); ++k) {
            if (!coversLabel(candidates.at(k)))
                chosen = candidates.at(k);
        }
        if (chosen) {
            labels.insert(*chosen, int(placed.size()));
            placed.append(*chosen);
            boxes[i] = chosen;
        }
    }
    return boxes;
}

void RelationGraphView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressAt = m_lastAt = event->position();
    m_moved = false;
    m_dragVertex = vertexAt(event->position());
    m_panning = !m_dragVertex;
    m_layout.setPinned(m_dragVertex);
    event->accept();
}

void RelationGraphView::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF at = event->position();
    if (event->buttons() & Qt::LeftButton) {
        // The user takes the view over: it no longer follows the layout.
        m_autoFit = false;
        if ((at - m_pressAt).manhattanLength() > 3)
            m_moved = true;
        if (m_dragVertex) {
            m_layout.setPosition(*m_dragVertex, toGraph(at));
            m_layout.reheat();
            m_reheated = m_stepJob;
            if (!m_tick.isActive() && m_layout.size() > 1) {
                m_steps = 0;
                startLayout();
            }
        } else if (m_panning) {
            m_pan += at - m_lastAt;
        }
        m_lastAt = at;
        if (m_panel && m_hoverVertex)
            setHover(std::nullopt, std::nullopt);
        update();
        return;
    }
    const std::optional<int> vertex = vertexAt(at);
    setHover(vertex, vertex ? std::nullopt : edgeAt(at));
}

void RelationGraphView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    const std::optional<int> tapped = m_moved ? std::nullopt : m_dragVertex;
    m_dragVertex.reset();
    m_panning = false;
    m_layout.setPinned(std::nullopt);
    if (tapped && onVertexTap)
        onVertexTap(m_vertexes.at(*tapped).id);
}

void RelationGraphView::wheelEvent(QWheelEvent *event)
{
    const double factor = std::pow(1.0015, event->angleDelta().y());
    const double zoom = qBound(kMinZoom, m_zoom * factor, kMaxZoom);
    const QPointF at = event->position();
    const QPointF graph = toGraph(at);
    m_zoom = zoom;
    m_pan = at - graph * m_zoom; // the point under the pointer stays put
    m_autoFit = false;
    setHover(std::nullopt, std::nullopt);
    update();
    event->accept();
}

void RelationGraphView::leaveEvent(QEvent *)
{
    setHover(std::nullopt, std::nullopt);
}

#include "moc_relation_graph_view.cpp"
