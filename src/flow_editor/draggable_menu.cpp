/*
 * Draws the palette entries, turns a sideways pull on one into a drag, and lays the entries out in
 * wrapped rows. Each entry paints the component it was given through paintBody, both in its cell
 * and in the drag's pixmap, so the two pictures differ only in scale. A press stores a point, the
 * first long enough movement decides whether it becomes a drag, and the payload is worked out from
 * the stored press point, not from where the pointer is by then. The menu measures and moves its
 * entries with one routine, so the height it reports matches the positions it sets.
 */
#include "flow_editor/draggable_menu.h"

#include "diagram_editor/canvas_context/component_data.h"
#include "flow_editor/component/component_catalogue.h"
#include "flow_editor/data/my_component_data.h"
#include "flow_editor/data/palette_defaults.h"
#include "flow_editor/policy/my_policy_set.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Paints a component's palette body into a box.
void paintBody(QPainter &painter, ComponentData &component, QRectF box)
{
    std::unique_ptr<QGraphicsItem> body = makeFlowComponentBody(component, true);
    if (!body)
        return;
    painter.save();
    painter.translate(box.topLeft());
    // The body draws in the component's own size, so a 100 by 50 component in a 42 by 21 box is
    // scaled by 0.42 both ways. A width or height of zero would divide by zero.
    painter.scale(box.width() / component.size.width(), box.height() / component.size.height());
    body->paint(&painter, nullptr, nullptr);
    painter.restore();
}

// Room round an entry: 4 left and right, 6 above and below; 2 between entries, 5 between rows.
constexpr int kInsetX = 4;
constexpr int kInsetY = 6;
constexpr int kGapX = 2;
constexpr int kGapY = 5;

} // namespace

DraggableComponent::DraggableComponent(std::shared_ptr<ComponentData> componentData, QSizeF cell, QWidget *parent)
    : QWidget(parent)
    , m_data(std::move(componentData))
{
    setFixedSize(cell.toSize());
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("paletteEntry_") + m_data->type.value_or(QString()));
}

DraggableComponent::~DraggableComponent() = default;

QRectF DraggableComponent::shapeBox() const
{
    // The largest box of the default size's aspect ratio, centred in the cell (a margin of 3
    // keeps strokes and arrowheads inside).
    const QRectF cell = QRectF(rect()).adjusted(3, 3, -3, -3);
    // A 48 by 48 cell leaves 42 by 42 inside the margin. A 100 by 50 component has ratio 2 and
    // gets a box of 42 by 21; a 50 by 100 one has ratio 0.5, would need 42 by 84, and so takes the
    // full height instead: 21 by 42.
    const double ratio = m_data->size.width() / m_data->size.height();
    QSizeF box(cell.width(), cell.width() / ratio);
    if (box.height() > cell.height())
        box = QSizeF(cell.height() * ratio, cell.height());
    return QRectF(cell.center() - QPointF(box.width() / 2, box.height() / 2), box);
}

QPixmap DraggableComponent::feedback(qreal devicePixelRatio) const
{
    const QSizeF size = m_data->size;
    // The pixmap is counted in device pixels: 100 by 50 at a ratio of 2 gives 208 by 108. The
    // shape is painted from the origin, so the 8 spare pixels lie on its right and lower sides.
    QPixmap pixmap((size * devicePixelRatio).toSize() + QSize(8, 8));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintBody(painter, *m_data, QRectF(QPointF(), size));
    return pixmap;
}

QByteArray DraggableComponent::dragPayload(QPointF local) const
{
    const QRectF box = shapeBox();
    // Undoes the scaling of paintEvent. With a box 42 wide that starts at 3 and a default width of
    // 100, a press at x 24 gives a grab of 21 * 100 / 42 = 50. A press in the margin gives a value
    // below 0 or beyond the size.
    const QPointF grab((local.x() - box.left()) * m_data->size.width() / box.width(),
                       (local.y() - box.top()) * m_data->size.height() / box.height());
    // A component without flowchart data yields empty bytes, which mouseMoveEvent takes as a sign
    // not to start a drag.
    const MyComponentData *data = flowDataOf(*m_data);
    return data ? encodePaletteDrag(m_data->type.value_or(QString()), *data, grab) : QByteArray();
}

void DraggableComponent::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBody(painter, *m_data, shapeBox());
}

void DraggableComponent::mousePressEvent(QMouseEvent *event)
{
    // An ignored press goes on to the parent widget. A left press stays accepted, so the moves
    // that follow come to this entry.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = true;
    m_pressPos = event->position().toPoint();
}

void DraggableComponent::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    const QPoint moved = event->position().toPoint() - m_pressPos;
    if (moved.manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before the direction is judged, so each press is decided once: later moves return at
    // the first test until the next press. A movement of 4 across and 12 down is given up for
    // good; equal distances count as sideways.
    m_pressed = false;
    // Only a sideways movement drags; an upright one belongs to the panel's scrolling.
    if (qAbs(moved.y()) > qAbs(moved.x())) {
        event->ignore();
        return;
    }
    const QByteArray payload = dragPayload(m_pressPos);
    if (payload.isEmpty())
        return;
    // The drag takes ownership of the mime data, and the entry is the drag's parent.
    auto *mime = new QMimeData;
    mime->setData(kFlowComponentMime, payload);
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(feedback(devicePixelRatioF()));
    const QRectF box = shapeBox();
    // The pixmap shows the default size, not the cell's, so the press point is rescaled as in
    // dragPayload. This keeps the pointer on the same spot of the shape.
    drag->setHotSpot(QPointF((m_pressPos.x() - box.left()) * m_data->size.width() / box.width(),
                             (m_pressPos.y() - box.top()) * m_data->size.height() / box.height())
                         .toPoint());
    drag->exec(Qt::CopyAction);
}

void DraggableComponent::mouseReleaseEvent(QMouseEvent *)
{
    m_pressed = false;
}

DraggableMenu::DraggableMenu(const QStringList &types, bool flowPalette, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(flowPalette ? QStringLiteral("flowPalette") : QStringLiteral("basicPalette"));
    for (const QString &type : types) {
        const QSizeF cell = paletteCellOf(type, flowPalette);
        auto *entry = new DraggableComponent(getComponentData(type), cell, this);
        // Both lists grow together, since place reads an entry and its cell by the same index. The
        // entries are child widgets, so the menu owns them.
        m_entries << entry;
        m_cells << cell.toSize();
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QList<DraggableComponent *> DraggableMenu::entries() const
{
    return m_entries;
}

// With cells of 60 by 40 each entry takes 68 by 52. At width 200 the first two start at 0 and 70;
// the third would end at 140 + 68 = 208, so it opens a row at y 57, and the result is 109. No
// entries give 0.
int DraggableMenu::place(int width, bool apply) const
{
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const QSize outer = m_cells[i] + QSize(2 * kInsetX, 2 * kInsetY);
        // The test on x keeps an entry wider than the whole menu from leaving an empty row above
        // it.
        if (x > 0 && x + outer.width() > width) {
            x = 0;
            y += rowHeight + kGapY;
            rowHeight = 0;
        }
        if (apply)
            m_entries[i]->move(x + kInsetX, y + kInsetY);
        x += outer.width() + kGapX;
        rowHeight = qMax(rowHeight, outer.height());
    }
    return y + rowHeight;
}

int DraggableMenu::heightForWidth(int width) const
{
    return place(width, false);
}

QSize DraggableMenu::sizeHint() const
{
    return QSize(200, heightForWidth(200));
}

void DraggableMenu::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place(width(), true);
    const int needed = heightForWidth(width());
    // The height depends on the width alone, so a resize caused by the new minimum finds the same
    // value and stops here, unless the width changed too.
    if (minimumHeight() != needed)
        setMinimumHeight(needed);
}

DraggableMenu *makeBasicPalette(QWidget *parent)
{
    // The policy set is needed only for its list of types: the menu reads the list while it is
    // built and keeps no reference to it.
    const MyPolicySet lists;
    return new DraggableMenu(lists.menuTypes, false, parent);
}

DraggableMenu *makeFlowPalette(QWidget *parent)
{
    const MyPolicySet lists;
    return new DraggableMenu(lists.menuOtherTypes, true, parent);
}

#include "moc_draggable_menu.cpp"
