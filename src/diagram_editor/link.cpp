#include "diagram_editor/link.h"

#include "diagram_editor/canvas_context/link_data.h"
#include "diagram_editor/diagram_editor.h"
#include "diagram_editor/diagram_log.h"
#include "diagram_editor/scene_items.h"
#include "diagram_editor/utils/painter/link_painter.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

Link::Link(DiagramEditor &editor, std::shared_ptr<LinkData> data, QGraphicsItem *parent)
    : QGraphicsObject(nullptr)
    , m_editor(editor)
    , m_layer(parent)
    , m_data(std::move(data))
    , m_key(ChangeNotifier::newListenerKey())
    , m_gestures(*this)
{
    m_data->addListener(m_key, [this] { rebuild(); });
    rebuild();
}

Link::~Link()
{
    m_data->removeListener(m_key);
}

bool Link::endsShown(const ComponentData **sourceOut) const
{
    if (m_data->isFree())
        return true;
    const CanvasModel &model = m_editor.canvasModel();
    const ComponentData *source = model.getComponent(m_data->sourceComponentId);
    if (sourceOut)
        *sourceOut = source;
    if (!source)
        return false;
    const ComponentData *target = model.getComponent(m_data->targetComponentId);
    if (!target)
        return false;
    return source->isShow != 0 && target->isShow != 0;
}

QPainterPath Link::shape() const
{
    if (!m_bandBuilt) {
        m_bandBuilt = true;
        if (m_painter)
            m_band = m_painter->makeWiderLinePath(m_paintedStyle.lineWidth + 5);
    }
    return m_band;
}

bool Link::isStale() const
{
    return m_builtPoints != m_data->linkPoints || m_builtShown != endsShown();
}

void Link::rebuild()
{
    rebuildContent();
    // Into the layer's tile for where it now lies (the first build puts it in its layer).
    CanvasLayer::place(m_layer, this);
}

void Link::rebuildContent()
{
    ++m_builds;
    const LinkData &link = *m_data;
    m_builtPoints = link.linkPoints;
    const ComponentData *source = nullptr;
    m_builtShown = endsShown(&source);
    // The old views go only after the new ones are built: a policy may hand a view of the old
    // set on to the new one (an editor that keeps its caret while the link changes).
    std::vector<std::unique_ptr<QGraphicsItem>> oldWidgets = std::move(m_widgets);
    m_widgets.clear();
    if (!m_builtShown) {
        prepareGeometryChange();
        if (!link.isFree() && !source)
            qCWarning(lcDiagram) << "link" << link.id << "names a component that is not on the canvas";
        m_painter.reset();
        m_band = QPainterPath();
        m_bandBuilt = true;
        m_bounds = QRectF();
        m_paintedPoints.clear();
        setVisible(false);
        for (auto &widget : oldWidgets)
            discardItem(widget);
        return;
    }
    setVisible(true);
    const CanvasState &state = m_editor.canvasState();
    QList<QPointF> points;
    points.reserve(link.linkPoints.size());
    for (const QPointF &p : link.linkPoints)
        points.append(p * state.safeScale() + state.position);

    bool smooth = false;
    if (!link.isFree() && points.size() == 3)
        smooth = source && source->leve == 1 && source->direction == QLatin1String("leftRight");
    // The painting stays while it would come out the same (a notification for the link's
    // selection, or for the joints of every link).
    if (!m_painter || smooth != m_smooth || points != m_paintedPoints || link.linkStyle != m_paintedStyle) {
        const std::unique_ptr<LinkPainter> old = std::move(m_painter);
        const bool restyled = !old || smooth != m_smooth || link.linkStyle != m_paintedStyle;
        m_smooth = smooth;
        m_paintedPoints = points;
        m_paintedStyle = link.linkStyle;
        if (m_smooth)
            m_painter = std::make_unique<LinkSmoothPainter>(points, 1, link.linkStyle);
        else
            m_painter = std::make_unique<LinkPainter>(points, 1, link.linkStyle);

        // The band itself waits until a hit test asks for it; its bounds are worked out here.
        m_band = QPainterPath();
        m_bandBuilt = false;
        const double tip =
            std::max(link.linkStyle.arrowSize, link.linkStyle.backArrowSize) * 2 + link.linkStyle.lineWidth;
        QRectF bounds = m_painter->widerLineBounds(link.linkStyle.lineWidth + 5);
        for (const QPointF &p : std::as_const(points))
            bounds = bounds.united(QRectF(p - QPointF(tip, tip), p + QPointF(tip, tip)));
        // A long curve keeps bounds with room around it while it stays inside them: moved a little
        // (its topics moved by a letter typed into the root), it repaints only what the views show
        // of it, not the whole stretch of the page its bounds span.
        const auto *curve = m_smooth ? static_cast<const LinkSmoothPainter *>(m_painter.get()) : nullptr;
        const bool roomy = curve && curve->isLong();
        const bool fits = m_bounds.contains(bounds) && bounds.left() - m_bounds.left() <= 2 * kCurveRoom
                          && m_bounds.right() - bounds.right() <= 2 * kCurveRoom
                          && bounds.top() - m_bounds.top() <= 2 * kCurveRoom
                          && m_bounds.bottom() - bounds.bottom() <= 2 * kCurveRoom;
        if (roomy && !restyled && fits) {
            repaintNearViews(static_cast<const LinkSmoothPainter &>(*old), *curve);
        } else {
            prepareGeometryChange();
            m_bounds = roomy ? bounds.adjusted(-kCurveRoom, -kCurveRoom, kCurveRoom, kCurveRoom) : bounds;
            update();
        }
    }

    m_widgets = m_editor.policySet().showWidgetsWithLinkData(m_editor, *m_data);
    for (const auto &widget : m_widgets)
        widget->setParentItem(this);
    for (auto &widget : oldWidgets)
        discardItem(widget);
}

void Link::repaintNearViews(const LinkSmoothPainter &before, const LinkSmoothPainter &now)
{
    QGraphicsScene *onScene = scene();
    const QList<QGraphicsView *> views = onScene ? onScene->views() : QList<QGraphicsView *>();
    if (views.isEmpty()) {
        update();
        return;
    }
    QRectF shown;
    // The fewest device pixels an item pixel takes in any view.
    double scale = std::numeric_limits<double>::infinity();
    for (const QGraphicsView *view : views) {
        shown = shown.united(view->mapToScene(view->viewport()->rect()).boundingRect());
        const QTransform toView = sceneTransform() * view->viewportTransform();
        scale = std::min(scale, std::sqrt(std::abs(toView.determinant())));
    }
    if (!(scale > 0)) {
        update();
        return;
    }
    // Room for the line and two device pixels of its smoothed edge.
    const double pad = m_paintedStyle.lineWidth + 2 / scale;
    const QRectF area = mapRectFromScene(shown).adjusted(-pad, -pad, pad, pad);
    QRectF dirty;
    for (const LinkSmoothPainter *curve : {&before, &now}) {
        const QPainterPath near = curve->curvePath(area);
        if (!near.isEmpty())
            dirty = dirty.united(near.boundingRect().adjusted(-pad, -pad, pad, pad));
    }
    // Nothing of it shows in any view: a view shows it anew once it comes there.
    if (!dirty.isEmpty())
        update(dirty);
}

void Link::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (m_painter)
        m_painter->paint(*painter, m_bounds.size());
}

void Link::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    m_gestures.press(event->screenPos(), event->scenePos(), event->pos());
}

void Link::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    m_gestures.move(event->screenPos(), event->scenePos(), event->pos());
}

void Link::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    m_gestures.release(event->screenPos(), event->scenePos(), event->pos());
}

void Link::gestureTapUp(const TapUpDetails &details)
{
    m_editor.policySet().onLinkTapUp(m_data->id, details);
}

void Link::gestureScaleStart(const ScaleStartDetails &details)
{
    m_editor.policySet().onLinkScaleStart(m_data->id, details);
}

void Link::gestureScaleUpdate(const ScaleUpdateDetails &details)
{
    m_editor.policySet().onLinkScaleUpdate(m_data->id, details);
}

void Link::gestureScaleEnd(const ScaleEndDetails &)
{
    m_editor.policySet().onLinkScaleEnd();
}

void Link::gestureLongPressStart(const LongPressDetails &details)
{
    m_editor.policySet().onLinkLongPressStart(m_data->id, details);
}

void Link::gestureLongPressMoveUpdate(const LongPressDetails &details)
{
    m_editor.policySet().onLinkLongPressMoveUpdate(m_data->id, details);
}

#include "moc_link.cpp"
