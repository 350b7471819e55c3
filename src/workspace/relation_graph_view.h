#pragma once

#include "workspace/force_layout.h"

#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QStaticText>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

#include <functional>
#include <optional>

// A force-directed graph view: circles joined by straight lines, laid out by ForceLayout in time
// slices of the UI thread (a few milliseconds per tick, never a stall; a big graph's steps are
// made on a worker, one batch after the other, and its picture drawn there), zoomed (0.2 to 4)
// with the wheel and panned by dragging the background. Until the user zooms, pans or drags a
// vertex, the view follows the layout: the graph (with room for the labels below its outer
// circles) is centred in the view less `fitMargins` and, when it is bigger than that, zoomed out
// until it fits (never below 0.2, never above 1). A vertex can be dragged; a click on one calls
// `onVertexTap`. While the pointer rests on a vertex, every vertex but it and its neighbours is
// drawn at 0.3 opacity (on an edge: all but its two ends), and a hover panel made by the panel
// builders stands beside it until 500 ms after the pointer has left. Labels never overlap: one
// that finds no free place beside its circle is left out (the hovered vertex and the most
// connected ones are placed first).
class RelationGraphView : public QWidget
{
    Q_OBJECT
public:
    struct Vertex
    {
        QString id;
        QString title;
        QString summary;
        QString tag;
        QStringList tags;
        bool operator==(const Vertex &) const = default;
    };
    struct Edge
    {
        QString srcId;
        QString dstId;
        QString edgeName;
        int ranking = 0;
    };
    explicit RelationGraphView(QWidget *parent = nullptr);

    // Shows a graph. The same vertices and edges as before keep their places and the layout goes
    // on; anything else starts a new layout from seeded random places.
    void setGraph(const QList<Vertex> &vertexes, const QList<Edge> &edges);

    std::function<QColor(const QString &tag)> tagColor;
    std::function<QString(const Vertex &)> vertexLabel;
    // Hover panels, placed by the builder: a vertex's centre and radius and an edge's midpoint are
    // given in view coordinates.
    std::function<QWidget *(const Vertex &, QPointF center, double radius, QWidget *parent)> vertexPanelBuilder;
    std::function<QWidget *(const Edge &, QPointF midpoint, QWidget *parent)> edgePanelBuilder;
    std::function<void(const QString &id)> onVertexTap;
    QColor background = QColor(0xF5, 0xF5, 0xF5);
    QColor lineColor = QColor(0x99, 0x99, 0x99);
    QColor labelColor = Qt::black;
    // The part of the view the graph is fitted into (the rest may hold what is laid over the
    // graph); when it leaves less than half the view's width, 20 on every side.
    QMargins fitMargins = QMargins(20, 20, 20, 20);
    // The layout's settings for the graphs given from now on.
    ForceLayout::Settings layoutSettings;

    // Layout and view state, for tests and tools.
    [[nodiscard]] const ForceLayout &layout() const { return m_layout; }
    [[nodiscard]] bool isLayoutRunning() const { return m_tick.isActive(); }
    [[nodiscard]] double zoom() const { return m_zoom; }
    // Whether the view still follows the layout (no zoom, pan or drag since the graph came).
    [[nodiscard]] bool followsLayout() const { return m_autoFit; }
    [[nodiscard]] QPointF toView(QPointF graph) const { return graph * m_zoom + m_pan; }
    [[nodiscard]] QPointF toGraph(QPointF view) const { return (view - m_pan) / m_zoom; }
    [[nodiscard]] std::optional<int> vertexAt(QPointF viewPoint) const;
    [[nodiscard]] std::optional<int> edgeAt(QPointF viewPoint) const;
    [[nodiscard]] int vertexIndex(const QString &id) const { return m_index.value(id, -1); }
    [[nodiscard]] QWidget *hoverPanel() const { return m_panel; }
    // Where each vertex's label goes (graph coordinates), for circles at `centers` with `radii` and
    // labels of `sizes`: centred below its circle, else above it, right or left of it; the first
    // of these that covers no label placed before and no other circle, else the first that covers
    // no label, else none (the label is left out rather than drawn over another). Vertices are
    // placed in `order`, so those first in it keep their labels.
    [[nodiscard]] static QList<std::optional<QRectF>> placeLabels(const QList<QPointF> &centers,
                                                                  const QList<double> &radii,
                                                                  const QList<QSizeF> &sizes,
                                                                  const QList<int> &order);
    // How long one tick of the layout may run (ms) and the seed of the start places.
    int sliceMs = 6;
    // From this many vertices on, the layout steps are made on a worker thread (as many as fit in
    // a slice, at least one); the view takes the places when they come back and asks for the next
    // steps at its next tick.
    int layoutOnWorkerFrom = 400;
    // From this many lines on, the picture is made on a worker thread: background, lines, circles
    // and labels (placed there too) are drawn into an image that the view shows, a frame behind
    // the layout.
    int linesOnWorkerFrom = 400;
    // True while a picture is being made on the worker (tests wait for it).
    [[nodiscard]] bool isDrawingLines() const { return m_sceneJob; }
    quint32 seed = 20240601;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // A hidden graph (the editor went back to the note) does not go on laying out: its ticks
    // stop until it is shown again.
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void runSlice();
    // Starts the next steps of a big graph on the worker.
    void startWorkerSteps();
    // Centres the graph in the view less fitMargins, zoomed out when it does not fit, while the
    // view follows the layout.
    void fitView();
    // Starts the layout's ticks, or lets them start when the hidden view is shown again.
    void startLayout();
    // Takes the places of the steps made on the worker (`made` of them, `done` when the layout
    // came to rest), unless another graph is shown since.
    void takeSteps(ForceLayout stepped, int made, bool done, int generation);
    // Measures the labels not measured yet until the clock passes the deadline; true when all are.
    bool measureLabels(const QElapsedTimer &clock, qint64 deadlineNs);
    // The text a vertex's label is made from.
    [[nodiscard]] QString labelSource(const Vertex &vertex) const;
    // The labels' font: the view's at 12 pixels.
    [[nodiscard]] QFont labelFont() const;
    // Makes each vertex's look once per graph, drops the circle images when the zoom changed, and
    // makes those that the vertices within `visible` (graph coordinates) need.
    void prepareCircles(const QList<QPointF> &positions, const QRectF &visible, bool makeImages);
    // A circle of `colors` (a shade from the centre out when more than one) of radius `r` pixels,
    // centred in an image of whole pixels.
    static QImage makeCircle(const QList<QColor> &colors, double r, qreal ratio);
    void setHover(std::optional<int> vertex, std::optional<int> edge);
    // What a picture is made from (lines, circles, label places) and, once made, the result.
    struct SceneFrame
    {
        QList<QPointF> positions;
        QList<QPair<int, int>> edges;
        QList<char> looks; // per edge: 0 full, 1 faded, 2 hovered
        QList<double> radii;
        QList<char> faded; // per vertex: drawn at 0.3 opacity
        QList<int> circleLook; // per vertex: its look, an index into the three below
        QList<QImage> circles; // null where not made yet
        QList<QList<QColor>> lookColors;
        QList<double> lookRadius;
        double circleZoom = 1; // the zoom times the pixel ratio the images are made at
        int lookGeneration = 0;
        // The labels' sizes (empty until all are measured) and the order they choose places in.
        QList<QSizeF> labelSizes;
        QList<int> order;
        QStringList labelTexts;
        QString labelFont; // QFont::toString()
        QColor labelColor;
        QColor background;
        QSize size;
        qreal ratio = 1;
        QPointF pan;
        double zoom = 1;
        QColor color;
        // Made from the above: the picture of the view, and each label's place (empty when the
        // labels were not measured).
        QImage image;
        QList<std::optional<QRectF>> boxes;
        [[nodiscard]] bool sameInput(const SceneFrame &other) const;
    };
    // The frame a picture would be made from now (without its results).
    [[nodiscard]] SceneFrame currentFrame(bool labelsReady);
    // Starts making `frame` on a worker unless one is being made (then it follows that one).
    void requestScene(SceneFrame frame);
    // The part of the graph a frame's image shows, with a margin for pens and smoothing.
    [[nodiscard]] static QRectF frameVisible(const SceneFrame &frame);
    // Lines, then circles. `p` is set up for graph coordinates; what lies outside `visible` is
    // skipped.
    static void drawScene(QPainter &p, const SceneFrame &frame, const QRectF &visible);
    static void drawLines(QPainter &p, const SceneFrame &frame, const QRectF &visible);
    // The frame's placed labels that meet `visible`, over what is drawn: as texts laid out once
    // (on this thread), or laid out as they are drawn (on the worker).
    void drawLabels(QPainter &p, const SceneFrame &frame, const QRectF &visible);
    static void drawLabelTexts(QPainter &p, const SceneFrame &frame, const QRectF &visible);
    [[nodiscard]] bool faded(int vertex) const;

    QList<Vertex> m_vertexes;
    QList<Edge> m_edges;
    // The labels' texts before and as drawn (elided) and their sizes, made at the first paint of
    // a graph.
    QStringList m_labelSources;
    QStringList m_labelTexts;
    QList<QSizeF> m_labelSizes;
    QList<QStaticText> m_labelStatic;
    // Each look of circle (tags and radius) drawn once, at the zoom (times the pixel ratio) of
    // m_circleZoom (a null image until a vertex of that look is shown); its colours and radius;
    // each vertex's look, made once per graph (counted by m_lookGeneration).
    QList<QImage> m_circleImages;
    QList<QList<QColor>> m_lookColors;
    QList<double> m_lookRadius;
    QList<int> m_circleLook;
    int m_lookGeneration = 0;
    double m_circleZoom = 0;
    QHash<QString, int> m_index;
    ForceLayout m_layout;
    QTimer m_tick;
    int m_steps = 0;
    // Layout steps under way on the worker; the graph they were started for (setGraph() counts
    // up); whether a dragged vertex woke the layout meanwhile.
    bool m_stepJob = false;
    int m_layoutGeneration = 0;
    bool m_reheated = false;
    // Hidden after it was shown, and whether the layout was still running (or asked to run).
    bool m_hidden = false;
    bool m_resumeOnShow = false;
    double m_zoom = 1;
    QPointF m_pan;
    bool m_autoFit = true;
    std::optional<int> m_hoverVertex;
    std::optional<int> m_hoverEdge;
    QSet<int> m_neighbours;
    QPointer<QWidget> m_panel;
    QTimer m_panelRemoval;
    // Pointer gestures.
    std::optional<int> m_dragVertex;
    bool m_panning = false;
    bool m_moved = false;
    QPointF m_pressAt;
    QPointF m_lastAt;
    // The last picture made on the worker, and whether one is being made.
    std::optional<SceneFrame> m_scene;
    bool m_sceneJob = false;
};
