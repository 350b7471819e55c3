#include "diagram_editor/component.h"

#include "diagram_editor/canvas_context/component_data.h"
#include "diagram_editor/diagram_editor.h"
#include "diagram_editor/diagram_editor_canvas.h"
#include "diagram_editor/scene_items.h"
#include "store/app_theme.h"

#include <QCursor>
#include <QFont>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

namespace {

const QString kRootTopicId = QStringLiteral("111111");

// Four white 14 × 14 squares centred on the midpoints of the component's edges.
class ConnectSquares : public QGraphicsItem
{
public:
    ConnectSquares(QSizeF size, QGraphicsItem *parent)
        : QGraphicsItem(parent)
        , m_size(size)
    {
        setAcceptedMouseButtons(Qt::NoButton);
    }
    [[nodiscard]] QList<QRectF> squares() const
    {
        const double w = m_size.width();
        const double h = m_size.height();
        return {QRectF(-7, h / 2 - 7, 14, 14), QRectF(w - 7, h / 2 - 7, 14, 14), QRectF(w / 2 - 7, -7, 14, 14),
                QRectF(w / 2 - 7, h - 7, 14, 14)};
    }
    [[nodiscard]] QRectF boundingRect() const override
    {
        return QRectF(-8, -8, m_size.width() + 16, m_size.height() + 16);
    }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(QColor::fromRgba(0xDD000000), 1));
        painter->setBrush(Qt::white);
        for (const QRectF &square : squares())
            painter->drawRoundedRect(square, 2, 2);
    }

private:
    QSizeF m_size;
};

// The number of hidden children of a folded topic in a small disc, joined to the topic by a short
// grey connector on the side the topic grows to.
class FoldBadge : public QGraphicsItem
{
public:
    FoldBadge(const ComponentData &c, QGraphicsItem *parent)
        : QGraphicsItem(parent)
        , m_count(int(c.childrenIds.size()))
    {
        setAcceptedMouseButtons(Qt::NoButton);
        const double w = c.size.width();
        const double h = c.size.height();
        if (c.direction == QLatin1String("down")) {
            setPos(w / 2 - 9, h / 2 + 22);
            m_connector = QRectF(9 - 0.8, 0, 1.6, 5);
            m_disc = QRectF(0, 5, 18, 18);
        } else if (c.direction == QLatin1String("right")) {
            setPos(w, h / 2 - 8);
            m_connector = QRectF(0, 9 - 0.8, 6, 1.6);
            m_disc = QRectF(6, 0, 18, 18);
        } else {
            setPos(-24, h / 2 - 8);
            m_disc = QRectF(0, 0, 18, 18);
            m_connector = QRectF(18, 9 - 0.8, 5, 1.6);
        }
    }
    [[nodiscard]] QRectF boundingRect() const override { return m_disc.united(m_connector).adjusted(-1, -1, 1, 1); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        const ThemePalette &palette = currentAppTheme().palette;
        const QColor grey = QColor::fromRgba(0xFF9E9E9E);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(grey, 1));
        painter->setBrush(grey);
        painter->drawRect(m_connector);
        painter->setPen(QPen(palette.surface, 1));
        painter->setBrush(palette.secondary);
        painter->drawEllipse(m_disc);
        QFont font = painter->font();
        font.setPixelSize(10);
        painter->setFont(font);
        painter->setPen(palette.surface);
        const double inset = m_count >= 10 ? 2 : 5;
        painter->drawText(m_disc.adjusted(inset, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QString::number(m_count));
    }

private:
    int m_count;
    QRectF m_disc;
    QRectF m_connector;
};

} // namespace

Component::Component(DiagramEditor &editor, std::shared_ptr<ComponentData> data, QGraphicsItem *parent,
                     DiagramEditorCanvas *canvas)
    : QGraphicsObject(nullptr)
    , m_editor(editor)
    , m_canvas(canvas)
    , m_data(std::move(data))
    , m_key(ChangeNotifier::newListenerKey())
    , m_gestures(*this)
{
    setAcceptHoverEvents(true);
    // Before the item is in a scene: there, a cursor set while the pointer is over a view asks the
    // window system where the pointer is, a round trip for every shape added.
    setCursor(Qt::PointingHandCursor);
    m_layer = parent;
    setFlag(ItemContainsChildrenInShape);
    m_data->addListener(m_key, [this] { rebuild(); });
    rebuild();
}

Component::~Component()
{
    m_data->removeListener(m_key);
}

void Component::rebuild()
{
    rebuild(m_data->isMoving());
}

void Component::recordMoved()
{
    rebuild(true);
}

void Component::rebuild(bool moving)
{
    // A move changes nothing inside the view: the canvas says when the item takes its new place.
    const ComponentData &c = *m_data;
    if (m_canvas && moving && m_built && m_shown == (c.isShow != 0)) {
        m_canvas->componentMoved(this);
        return;
    }
    rebuildContent(moving);
    // Into the layer's tile for where it now lies (the first build puts it in its layer).
    CanvasLayer::place(m_layer, this);
}

void Component::followMove()
{
    const QPointF at = m_data->position + m_editor.canvasState().position;
    if (at == pos())
        return;
    ++m_builds;
    setPos(at);
    m_placedAt = at;
    CanvasLayer::place(m_layer, this);
}

bool Component::liesNear(const QRectF &area, QPointF offset) const
{
    return area.intersects(m_bounds.translated(m_placedAt)) || area.intersects(m_bounds.translated(m_data->position + offset));
}

void Component::rebuildContent(bool moving)
{
    ++m_builds;
    const ComponentData &c = *m_data;
    m_placedAt = c.position + m_editor.canvasState().position;
    setPos(m_placedAt);
    setZValue(c.zOrder);
    // A move changes nothing inside the view.
    if (moving && m_built && isVisible() == (c.isShow != 0))
        return;
    m_built = true;
    if (c.isShow == 0) {
        // Nothing shown, no input.
        setVisible(false);
        m_shown = false;
        discardItem(m_body);
        discardItem(m_badge);
        discardItem(m_squares);
        discardItem(m_under);
        return;
    }
    setVisible(true);
    m_shown = true;
    m_size = c.size;
    PolicySet &policy = m_editor.policySet();
    if (!m_body || !policy.isComponentBodyCurrent(c, *m_body)) {
        discardItem(m_body);
        m_body = policy.showComponentBody(*m_data);
        if (m_body) {
            m_body->setParentItem(this);
            m_body->setPos(0, 0);
        }
    }
    const bool folded = c.id != kRootTopicId && !c.childrenIds.isEmpty() && !(c.data && c.data->isChildrenOpen());
    discardItem(m_badge);
    if (folded)
        m_badge = std::make_unique<FoldBadge>(c, this);
    const bool lane = c.type && c.type->contains(QLatin1String("lane"));
    discardItem(m_squares);
    if (m_hovered && policy.isConnecting && !lane)
        m_squares = std::make_unique<ConnectSquares>(m_size, this);
    discardItem(m_under);
    m_under = policy.showCustomWidgetWithComponentDataUnder();
    if (m_under)
        m_under->setParentItem(this);
    // Everything it holds lies within its bounds: a component outside the part of the page being
    // painted is passed over with all it holds.
    QRectF bounds(QPointF(), m_size);
    for (const std::unique_ptr<QGraphicsItem> *child : {&m_body, &m_badge, &m_squares, &m_under}) {
        if (*child)
            bounds = bounds.united((*child)->mapRectToParent((*child)->boundingRect()));
    }
    if (bounds != m_bounds) {
        prepareGeometryChange();
        m_bounds = bounds;
    }
}

QRectF Component::boundingRect() const
{
    return m_bounds;
}

QPainterPath Component::shape() const
{
    if (m_body) {
        QPainterPath bodyShape = m_body->mapToParent(m_body->shape());
        bodyShape.setFillRule(Qt::WindingFill);
        return bodyShape;
    }
    QPainterPath box;
    box.addRect(QRectF(QPointF(), m_size));
    return box;
}

void Component::hoverEnterEvent(QGraphicsSceneHoverEvent *)
{
    m_hovered = true;
    rebuild();
}

void Component::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    m_hovered = false;
    rebuild();
}

void Component::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    m_gestures.press(event->screenPos(), event->scenePos(), event->pos());
}

void Component::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    m_gestures.move(event->screenPos(), event->scenePos(), mapFromScene(event->scenePos()));
}

void Component::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    m_gestures.release(event->screenPos(), event->scenePos(), mapFromScene(event->scenePos()));
}

void Component::gestureTapUp(const TapUpDetails &details)
{
    m_editor.policySet().onComponentTapUp(m_data->id, details, currentAppTheme().palette.surface);
}

void Component::gestureTap()
{
    m_editor.policySet().onComponentTap(m_data->id);
}

void Component::gestureScaleStart(const ScaleStartDetails &details)
{
    m_editor.policySet().onComponentScaleStart(m_data->id, details);
}

void Component::gestureScaleUpdate(const ScaleUpdateDetails &details)
{
    m_editor.policySet().onComponentScaleUpdate(m_data->id, details);
}

void Component::gestureScaleEnd(const ScaleEndDetails &)
{
    m_editor.policySet().onComponentScaleEnd(m_data->id);
}

ComponentLayerEntry::ComponentLayerEntry(DiagramEditor &editor, std::shared_ptr<ComponentData> data, bool over,
                                         QGraphicsItem *layer)
    : QGraphicsObject(nullptr)
    , m_layer(layer)
    , m_editor(editor)
    , m_data(std::move(data))
    , m_key(ChangeNotifier::newListenerKey())
    , m_over(over)
{
    setFlag(ItemHasNoContents);
    m_data->addListener(m_key, [this] { rebuild(); });
    rebuild();
}

ComponentLayerEntry::~ComponentLayerEntry()
{
    m_data->removeListener(m_key);
}

void ComponentLayerEntry::followMove()
{
    if (m_content)
        setPos(pos() + m_data->position - m_builtPosition);
    m_builtPosition = m_data->position;
}

void ComponentLayerEntry::rebuild()
{
    // The items lie in canvas coordinates: after a move of the component they follow it (an entry
    // with nothing to show has nothing to move; its next full build places it anew).
    if (m_data->isMoving() && m_built) {
        followMove();
        return;
    }
    m_built = true;
    m_builtPosition = m_data->position;
    setPos(0, 0);
    PolicySet &policy = m_editor.policySet();
    std::unique_ptr<QGraphicsItem> old = std::move(m_content);
    m_content = m_over ? policy.showCustomWidgetWithComponentDataOver(m_editor, *m_data)
                       : policy.showCustomWidgetWithComponentDataUnder();
    discardItem(old);
    if (m_content) {
        // The entry joins its layer once it has something to show; a canvas of thousands of
        // components then holds an entry item only for the few that show something.
        if (!parentItem())
            setParentItem(m_layer);
        m_content->setParentItem(this);
    }
}

#include "moc_component.cpp"
