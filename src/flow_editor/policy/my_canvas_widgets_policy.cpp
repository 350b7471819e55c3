// What the flowchart shows around its diagram: component bodies, the grid, the palette's drop
// target and the rubber band.
#include "flow_editor/policy/my_policy_set.h"

#include "diagram_editor/canvas_context/component_data.h"
#include "diagram_editor/canvas_context/link_data.h"
#include "diagram_editor/diagram_editor.h"
#include "diagram_editor/utils/painter/component_highlight_painter.h"
#include "diagram_editor/utils/painter/grid_painter.h"
#include "flow_editor/component/base_component_body.h"
#include "flow_editor/component/component_catalogue.h"
#include "flow_editor/component/lane_select_painter.h"
#include "flow_editor/data/my_component_data.h"
#include "flow_editor/data/palette_defaults.h"
#include "flow_editor/flow_log.h"
#include "store/app_theme.h"

#include <QCursor>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMimeData>
#include <QPainter>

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
    // The policy is held by reference and must outlive this item.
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
        // Checks just that the format is present; the data itself is decoded at the drop. Both the
        // enter and the move handler have to accept, because Qt delivers a drop only where the
        // drag was last accepted.
        event->setAccepted(event->mimeData()->hasFormat(kFlowComponentMime));
    }
    void dragMoveEvent(QGraphicsSceneDragDropEvent *event) override
    {
        event->setAccepted(event->mimeData()->hasFormat(kFlowComponentMime));
    }
    void dropEvent(QGraphicsSceneDragDropEvent *event) override
    {
        // Data that cannot be decoded is refused and leaves the diagram unchanged. Otherwise the
        // grab offset is taken off first, so the shape lands where its preview was: a pointer at
        // (300, 200) holding the entry at (20, 10) gives a corner at (280, 190) before the
        // conversion to canvas coordinates.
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
        // The item sits at the band's corner because the painter draws from the local origin and
        // is given just a size.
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

} // namespace

std::unique_ptr<QGraphicsItem> MyPolicySet::showComponentBody(ComponentData &component)
{
    return makeFlowComponentBody(component, false);
}

bool MyPolicySet::isComponentBodyCurrent(const ComponentData &component, const QGraphicsItem &body) const
{
    // The pointer form of dynamic_cast yields null for a body of another class, which then counts
    // as out of date instead of throwing.
    const auto *shape = dynamic_cast<const BaseComponentBody *>(&body);
    return shape && shape->shows(component);
}

DiagramItems MyPolicySet::showCustomWidgetsOnCanvasBackground(DiagramEditor &editor)
{
    DiagramItems items;
    if (!isShowGrid)
        return items;
    GridPainter grid;
    // Colour and offset are fixed when the item is built, so a change of theme or canvas position
    // shows once the background items are built anew.
    grid.color = QColor::fromRgba(currentAppTheme().palette.dark ? 0xFF424242 : 0xFFE0E0E0);
    grid.lineWidth = 0.4;
    grid.offset = canvasReader().state.position();
    items.push_back(std::make_unique<GridItem>(editor.canvasSize(), grid));
    return items;
}

DiagramItems MyPolicySet::showCustomWidgetsOnCanvasForeground(DiagramEditor &editor)
{
    DiagramItems items;
    // Lying in the foreground, the target receives drops over components as well as over empty
    // canvas, while presses still reach what is beneath because it accepts no mouse buttons.
    items.push_back(std::make_unique<DropTarget>(editor.canvasSize(), *this, canvasReader().state));
    return items;
}

DiagramItems MyPolicySet::showSelectWidgetsOnCanvasForeground()
{
    DiagramItems items;
    const QPointF start = canvasReader().state.startPosition();
    const QPointF end = canvasReader().state.endPosition();
    // onCanvasScaleEnd resets the start position to a null point, which is how the band disappears
    // after the drag.
    if (start.isNull())
        return items;
    // Normalizing allows a drag in any direction: from (80, 60) to (20, 90) the band is 60 × 30 at
    // (20, 60). Without it the size could be negative.
    const QRectF band = QRectF(start, end).normalized();
    items.push_back(std::make_unique<BandItem>(band));
    return items;
}

// Turns a dropped palette entry into a free link or a component, depending on its type, and
// returns the new element's id. The point is the top-left corner of a component, in canvas
// coordinates.
QString MyPolicySet::_onAcceptWithDetails(const QString &type, const MyComponentData &data, QPointF point)
{
    CanvasModelWriter &writer = canvasWriter().model;
    // Line-like entries return here, so their data is not used: points and style come from the
    // preset for the type.
    if (isLineLikeType(type)) {
        const FreeLinkPreset preset = freeLinkPresetOf(type, point);
        return writer.addFreeLink(preset.points, preset.style);
    }
    const DropSize size = dropSizeOf(type);
    ComponentData::Options options;
    options.position = point;
    // The component gets its own copy of the data, because the caller's drag object goes away
    // after the drop.
    auto component = std::make_shared<ComponentData>(data.copy(), size.minSize, size.size, type, options);
    const QString id = writer.addComponent(std::move(component));
    // Same rule as in placeCopy: lanes go behind the other shapes, while "lane_active" counts as
    // an ordinary shape.
    if (type.contains(QLatin1String("lane")) && type != QLatin1String("lane_active"))
        writer.moveComponentToTheBack(id);
    else
        writer.moveComponentToTheFrontWithChildren(id);
    qCDebug(lcFlow) << "dropped" << type << "at" << point;
    return id;
}
