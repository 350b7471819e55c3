/*
 * Keeps the flowchart's box fitted to the scene it lies in and gives the editor inside it the
 * matching canvas size. Entering a scene or moving runs followScene, which ties the event filter
 * and the floor item to that scene and, for an item without a parent, listens to the scene's
 * rectangle. That signal and refit both end in fitToPage, which changes the size through setSize,
 * the one place that also resizes the editor's canvas.
 */
#include "flow_editor/flow_chat.h"

#include "diagram_editor/diagram_editor.h"
#include "flow_editor/policy/my_policy_set.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>

FlowChat::FlowChat(double width, double height, MyPolicySet &policySet, DiagramEditorContext &editorContext,
                   QGraphicsItem *parent)
    : QGraphicsObject(parent)
    , m_width(width)
    , m_height(height)
    , m_policySet(policySet)
{
    setFlag(ItemHasNoContents);
    setFlag(ItemSendsGeometryChanges);
    setContext(editorContext);
}

namespace {

class WheelFloor : public QGraphicsObject
{
public:
    WheelFloor()
    {
        setAcceptedMouseButtons(Qt::NoButton);
        setZValue(-1e9);
    }
    void setRect(const QRectF &rect)
    {
        prepareGeometryChange();
        m_rect = rect;
    }
    [[nodiscard]] QRectF boundingRect() const override { return m_rect; }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

private:
    QRectF m_rect;
};

} // namespace

FlowChat::~FlowChat()
{
    QObject::disconnect(m_sceneConnection);
    // The floor is an item of the scene, not a child of this one, so it would stay behind. The
    // pointer is null if the scene has already deleted it.
    delete m_floor.data();
}

void FlowChat::setContext(DiagramEditorContext &editorContext)
{
    delete m_editor;
    m_editor = new DiagramEditor(editorContext, this);
    m_editor->setPos(5, 5);
    // The size has not changed, but the new editor has not been told it yet.
    setSize(m_width, m_height);
}

void FlowChat::setSize(double width, double height)
{
    prepareGeometryChange();
    m_width = width;
    m_height = height;
    // A size of 1200 by 1600 gives a box of 1200 by 1520 and a canvas of 1190 by 1510. Sizes too
    // small for the insets end at 0, not below.
    if (m_editor)
        m_editor->setCanvasSize(QSizeF(qMax(0.0, width - 10), qMax(0.0, height - 80 - 10)));
}

QRectF FlowChat::boundingRect() const
{
    return QRectF(0, 0, m_width, qMax(0.0, m_height - 80));
}

QVariant FlowChat::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // The position counts as well as the scene, because fitToPage subtracts it from the page's
    // size.
    if (change == ItemSceneHasChanged || change == ItemPositionHasChanged)
        followScene();
    return QGraphicsObject::itemChange(change, value);
}

bool FlowChat::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_filtered && event->type() == QEvent::GraphicsSceneMousePress && isEnabled()) {
        const auto *press = static_cast<QGraphicsSceneMouseEvent *>(event);
        m_policySet.canvasWriter().state.setIsCtrlPress(press->modifiers().testFlag(Qt::ControlModifier));
    }
    // The press is only looked at; it still reaches the items of the scene.
    return false;
}

void FlowChat::followScene()
{
    // This runs on every change of position too, so without the disconnect each move would add
    // another connection and another fit per signal.
    QObject::disconnect(m_sceneConnection);
    QGraphicsScene *page = scene();
    if (m_filtered != page) {
        if (m_filtered)
            m_filtered->removeEventFilter(this);
        delete m_floor.data();
        m_filtered = page;
        if (page) {
            page->installEventFilter(this);
            m_floor = new WheelFloor;
            page->addItem(m_floor);
        }
    }
    if (!page || parentItem())
        return;
    m_sceneConnection = QObject::connect(page, &QGraphicsScene::sceneRectChanged, this, [this] { fitToPage(); });
    fitToPage();
}

void FlowChat::refit()
{
    if (scene() && scene() == m_filtered && !parentItem())
        fitToPage();
}

void FlowChat::fitToPage()
{
    QGraphicsScene *page = scene();
    if (!page)
        return;
    // The whole paint area, which the view may show at any zoom and scroll (it grows to hold the
    // chart), and at least the page the source gives. The canvas clips what it holds to its box.
    QSizeF area = page->sceneRect().size();
    if (m_pageSize) {
        const QSizeF size = m_pageSize();
        if (size.width() > 0 && size.height() > 0)
            area = area.expandedTo(size);
    }
    // The host keeps a strip of 80 below the canvas.
    const double width = qMax(200.0, area.width() - pos().x());
    // On a page 1400 high at y 100 this gives 1380, so the box is 1300 high and ends at the page's
    // lower edge. The least height of 280 leaves a box of 200.
    const double height = qMax(280.0, area.height() - pos().y() + 80);
    if (width != m_width || height != m_height)
        setSize(width, height);
    // The floor has no parent and stays at the scene's origin, so its rectangle is in scene
    // coordinates. Only followScene fills this pointer, and with a WheelFloor, which makes the
    // cast valid.
    if (auto *floor = static_cast<WheelFloor *>(m_floor.data()))
        floor->setRect(mapRectToScene(boundingRect()));
}

#include "moc_flow_chat.cpp"
