// What the flowchart shows around its diagram: component bodies, the grid, the palette's drop
// target, the rubber band and the highlight of selected components and links.
#include "flow_editor/policy/my_policy_set.h"

#include "diagram_editor/canvas_context/component_data.h"
#include "diagram_editor/canvas_context/link_data.h"
#include "diagram_editor/diagram_editor.h"
#include "diagram_editor/utils/painter/component_highlight_painter.h"
#include "diagram_editor/utils/painter/grid_painter.h"
#include "flow_editor/component/component_catalogue.h"
#include "flow_editor/component/lane_select_painter.h"
#include "flow_editor/data/my_component_data.h"
#include "flow_editor/data/palette_defaults.h"
#include "flow_editor/flow_log.h"
#include "store/app_theme.h"

#include <QCursor>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QLineF>
#include <QCursor>
#include <QMimeData>
#include <QPainter>
#include <QPainterPathStroker>

namespace {

// The grid over the whole canvas.
class GridItem : public QGraphicsItem
{
public:
    GridItem(QSizeF size, GridPainter painter)
        : m_size(size)
        , m_painter(painter)
    {
        setAcceptedMouseButtons(Qt::NoButton);
    }
    [[nodiscard]] QRectF boundingRect() const override { return QRectF(QPointF(), m_size); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        m_painter.paint(*painter, m_size);
    }

private:
    QSizeF m_size;
    GridPainter m_painter;
};

// Accepts palette entries dropped anywhere on the canvas; shows nothing and lets every pointer
// press through.
class DropTarget : public QGraphicsItem
{
public:
    DropTarget(QSizeF size, MyPolicySet &policy, CanvasStateReader state)
        : m_size(size)
        , m_policy(policy)
        , m_state(state)
    {
        setAcceptDrops(true);
        setAcceptedMouseButtons(Qt::NoButton);
        setFlag(ItemHasNoContents);
    }
    [[nodiscard]] QRectF boundingRect() const override { return QRectF(QPointF(), m_size); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

protected:
    void dragEnterEvent(QGraphicsSceneDragDropEvent *event) override
    {
        event->setAccepted(event->mimeData()->hasFormat(kFlowComponentMime));
    }
    void dragMoveEvent(QGraphicsSceneDragDropEvent *event) override
    {
        event->setAccepted(event->mimeData()->hasFormat(kFlowComponentMime));
    }
    void dropEvent(QGraphicsSceneDragDropEvent *event) override
    {
        std::optional<PaletteDrag> drag = decodePaletteDrag(event->mimeData()->data(kFlowComponentMime));
        if (!drag) {
            event->ignore();
            return;
        }
        event->setDropAction(Qt::CopyAction);
        event->accept();
        // The feedback's top-left corner, from the canvas's item coordinates to the canvas.
        const QPointF topLeft = m_state.fromCanvasCoordinates(event->pos() - drag->grab);
        m_policy._onAcceptWithDetails(drag->type, *drag->data, topLeft);
    }

private:
    QSizeF m_size;
    MyPolicySet &m_policy;
    CanvasStateReader m_state;
};

// The rubber band's dashed rectangle.
class BandItem : public QGraphicsItem
{
public:
    explicit BandItem(QRectF rect)
        : m_size(rect.size())
        , m_painter(QColor::fromRgba(0xB43F6BFA), QColor::fromRgba(0xB43F6BFA), 2)
    {
        setPos(rect.topLeft());
        setAcceptedMouseButtons(Qt::NoButton);
    }
    [[nodiscard]] QRectF boundingRect() const override { return QRectF(QPointF(), m_size).adjusted(-2, -2, 2, 2); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        m_painter.paint(*painter, m_size);
    }

private:
    QSizeF m_size;
    LaneSelectPainter m_painter;
};

// The dashed frame round a highlighted component, in canvas coordinates.
class HighlightFrame : public QGraphicsItem
{
public:
    HighlightFrame(QPointF position, QSizeF size)
        : m_size(size)
    {
        setPos(position);
        setAcceptedMouseButtons(Qt::NoButton);
        m_painter.width = size.width();
        m_painter.height = size.height();
        m_painter.color = QColor::fromRgba(0xFF3F6BFA);
        m_painter.strokeWidth = 2;
    }
    [[nodiscard]] QRectF boundingRect() const override { return QRectF(QPointF(), m_size).adjusted(-6, -6, 6, 6); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        m_painter.paint(*painter, m_size);
    }

private:
    QSizeF m_size;
    ComponentHighlightPainter m_painter;
};

// A soft band under a highlighted link.
class LinkGlow : public QGraphicsItem
{
public:
    explicit LinkGlow(const QList<QPointF> &points, double width)
    {
        setAcceptedMouseButtons(Qt::NoButton);
        QPainterPath line;
        if (!points.isEmpty()) {
            line.moveTo(points.first());
            for (qsizetype i = 1; i < points.size(); ++i)
                line.lineTo(points[i]);
        }
        QPainterPathStroker stroker;
        stroker.setWidth(width + 8);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        m_band = stroker.createStroke(line);
    }
    [[nodiscard]] QRectF boundingRect() const override { return m_band.boundingRect(); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(m_band, QColor::fromRgba(0x553F6BFA));
        painter->restore();
    }

private:
    QPainterPath m_band;
};

// The four connect handles of the singly selected component, at the midpoints of its edges.
// Pressing one starts connect mode from that side: the next tap on another component links to it.
class ConnectHandles : public QGraphicsItem
{
public:
    ConnectHandles(MyPolicySet &policy, const ComponentData &component, QPointF offset)
        : m_policy(policy)
        , m_id(component.id)
        , m_size(component.size)
    {
        setPos(component.position + offset);
        setAcceptedMouseButtons(Qt::LeftButton);
        setCursor(Qt::CrossCursor);
    }
    [[nodiscard]] QList<std::pair<QString, QPointF>> handles() const
    {
        const double w = m_size.width();
        const double h = m_size.height();
        return {{QStringLiteral("top"), QPointF(w / 2, -kGap)},
                {QStringLiteral("right"), QPointF(w + kGap, h / 2)},
                {QStringLiteral("bottom"), QPointF(w / 2, h + kGap)},
                {QStringLiteral("left"), QPointF(-kGap, h / 2)}};
    }
    [[nodiscard]] QRectF boundingRect() const override
    {
        return QRectF(QPointF(), m_size).adjusted(-kGap - kRadius - 2, -kGap - kRadius - 2, kGap + kRadius + 2,
                                                  kGap + kRadius + 2);
    }
    [[nodiscard]] QPainterPath shape() const override
    {
        QPainterPath path;
        for (const auto &handle : handles())
            path.addEllipse(handle.second, kRadius + 2, kRadius + 2);
        return path;
    }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        for (const auto &[port, at] : handles()) {
            const bool active = m_policy.isConnecting && m_policy.connectStartPoint == port;
            painter->setPen(QPen(QColor::fromRgba(0xFF3F6BFA), 1.5));
            painter->setBrush(active ? QColor::fromRgba(0xFF3F6BFA) : QColor(Qt::white));
            painter->drawEllipse(at, kRadius, kRadius);
        }
        painter->restore();
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override
    {
        for (const auto &[port, at] : handles()) {
            if (QLineF(event->pos(), at).length() <= kRadius + 2) {
                event->accept();
                m_policy.isConnecting = true;
                m_policy.connectStartPoint = port;
                // The component redraws, and with it these handles and the connect squares.
                m_policy.canvasWriter().model.updateComponent(m_id);
                return;
            }
        }
        event->ignore();
    }

private:
    static constexpr double kRadius = 5;
    static constexpr double kGap = 10;
    MyPolicySet &m_policy;
    QString m_id;
    QSizeF m_size;
};

// The highlight frame, with the connect handles when the component is the single selection.
class OverGroup : public QGraphicsItem
{
public:
    OverGroup() { setFlag(ItemHasNoContents); }
    [[nodiscard]] QRectF boundingRect() const override { return {}; }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

} // namespace

std::unique_ptr<QGraphicsItem> MyPolicySet::showComponentBody(ComponentData &component)
{
    return makeFlowComponentBody(component, false);
}

DiagramItems MyPolicySet::showCustomWidgetsOnCanvasBackground(DiagramEditor &editor)
{
    DiagramItems items;
    if (!isShowGrid)
        return items;
    GridPainter grid;
    grid.color = QColor::fromRgba(currentAppTheme().palette.dark ? 0xFF424242 : 0xFFE0E0E0);
    grid.lineWidth = 0.4;
    grid.offset = canvasReader().state.position();
    items.push_back(std::make_unique<GridItem>(editor.canvasSize(), grid));
    return items;
}

DiagramItems MyPolicySet::showCustomWidgetsOnCanvasForeground(DiagramEditor &editor)
{
    DiagramItems items;
    items.push_back(std::make_unique<DropTarget>(editor.canvasSize(), *this, canvasReader().state));
    return items;
}

DiagramItems MyPolicySet::showSelectWidgetsOnCanvasForeground()
{
    DiagramItems items;
    const QPointF start = canvasReader().state.startPosition();
    const QPointF end = canvasReader().state.endPosition();
    if (start.isNull())
        return items;
    const QRectF band = QRectF(start, end).normalized();
    items.push_back(std::make_unique<BandItem>(band));
    return items;
}

std::unique_ptr<QGraphicsItem> MyPolicySet::showCustomWidgetWithComponentDataOver(DiagramEditor &editor,
                                                                                  ComponentData &component)
{
    const MyComponentData *data = flowDataOf(component);
    if (!data || component.isShow == 0)
        return nullptr;
    const QPointF offset = editor.canvasState().position;
    const bool selected = optionComponentId == component.id && !isMultipleSelection
        && !component.type.value_or(QString()).contains(QLatin1String("lane"));
    if (!data->isHighlightVisible && !selected)
        return nullptr;
    auto group = std::make_unique<OverGroup>();
    if (data->isHighlightVisible)
        (new HighlightFrame(component.position + offset, component.size))->setParentItem(group.get());
    if (selected)
        (new ConnectHandles(*this, component, offset))->setParentItem(group.get());
    return group;
}

DiagramItems MyPolicySet::showWidgetsWithLinkData(DiagramEditor &, LinkData &link)
{
    DiagramItems items;
    if (link.isHighlightVisible)
        items.push_back(std::make_unique<LinkGlow>(link.linkPoints, link.linkStyle.lineWidth));
    return items;
}

QString MyPolicySet::_onAcceptWithDetails(const QString &type, const MyComponentData &data, QPointF point)
{
    CanvasModelWriter &writer = canvasWriter().model;
    if (isLineLikeType(type)) {
        const FreeLinkPreset preset = freeLinkPresetOf(type, point);
        return writer.addFreeLink(preset.points, preset.style);
    }
    const DropSize size = dropSizeOf(type);
    ComponentData::Options options;
    options.position = point;
    auto component = std::make_shared<ComponentData>(data.copy(), size.minSize, size.size, type, options);
    const QString id = writer.addComponent(std::move(component));
    if (type.contains(QLatin1String("lane")) && type != QLatin1String("lane_active"))
        writer.moveComponentToTheBack(id);
    else
        writer.moveComponentToTheFrontWithChildren(id);
    qCDebug(lcFlow) << "dropped" << type << "at" << point;
    return id;
}
