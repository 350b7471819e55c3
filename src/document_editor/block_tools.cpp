/*
 * Places the editing controls beside the block that holds the selection's base, and carries block
 * drags and width changes through to the document. refresh() is the centre: layout size changes,
 * handle taps, slider moves and both ends of a drag lead to it, and it works out from the
 * selection, the drag flag and the slider state what is shown and where. The child items turn
 * mouse events into calls on BlockTools and keep little state of their own. A drag runs through
 * startDrag, dragMove and drop, which edits the document and then rebuilds the layout.
 */
#include "document_editor/block_tools.h"

#include "document/document_composer.h"
#include "document_editor/default_document_layout.h"
#include "l10n/s.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QRandomGenerator>

namespace {

const QColor dropColor(0xFF4CAF50);

// Takes the translated text through a getter of S, or the English fallback while no S instance is
// available.
QString message(QString (S::*getter)() const, const char* fallback)
{
    if (const S* s = S::maybeOf(nullptr))
        return (s->*getter)();
    return QString::fromUtf8(fallback);
}

} // namespace

// The drag handle: six dots; a tap toggles the slider, a long press starts the drag.
class BlockTools::Handle : public QGraphicsItem {
public:
    explicit Handle(BlockTools* tools) : QGraphicsItem(tools), m_tools(tools)
    {
        setAcceptedMouseButtons(Qt::LeftButton);
        setCursor(Qt::PointingHandCursor);
        m_press.setSingleShot(true);
        m_press.setInterval(longPressMs);
        // Fires only if the button is still down after the interval, since a release stops the
        // timer. The drag starts from the press point, mapped into the coordinates of BlockTools.
        m_press.callOnTimeout([this] {
            m_longPressed = true;
            m_tools->startDrag(m_nodeId, m_tools->mapFromItem(this, m_pressPoint));
        });
    }
    // Called by refresh() only while no drag runs, so the id cannot change under a running drag.
    void setNode(const QString& nodeId) { m_nodeId = nodeId; }
    QRectF boundingRect() const override { return QRectF(0, 0, 22, 22); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        if (m_tools->isDragging())
            return; // it keeps the mouse grab for the drag, but is not shown
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0, 0, 0, 90));
        // Dot centres lie at x 8 and 14 and at y 5.5, 11 and 16.5.
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 2; ++column)
                painter->drawEllipse(QPointF(8 + column * 6, 5.5 + row * 5.5), 1.5, 1.5);
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override
    {
        m_pressPoint = event->pos();
        m_longPressed = false;
        m_press.start();
        // Accepting the press makes the handle the mouse grabber, so the later moves and the
        // release arrive here even when the pointer has left it.
        event->accept();
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override
    {
        if (m_tools->isDragging())
            m_tools->dragMove(m_tools->mapFromItem(this, event->pos()));
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override
    {
        // A release after 200 ms stops the timer and counts as a tap if it is still on the handle;
        // one after 600 ms finds the drag running and drops. If the drag was cancelled in between,
        // m_longPressed keeps the release from counting as a tap.
        m_press.stop();
        if (m_tools->isDragging())
            m_tools->drop(m_tools->mapFromItem(this, event->pos()));
        else if (!m_longPressed && boundingRect().contains(event->pos()))
            m_tools->tapHandle();
    }

private:
    BlockTools* m_tools;
    QTimer m_press;
    QPointF m_pressPoint;
    QString m_nodeId;
    bool m_longPressed = false;
};

// The add button: a plus sign that runs the layout's add callback.
class BlockTools::AddButton : public QGraphicsItem {
public:
    explicit AddButton(BlockTools* tools) : QGraphicsItem(tools), m_tools(tools)
    {
        setAcceptedMouseButtons(Qt::LeftButton);
        setCursor(Qt::PointingHandCursor);
        setToolTip(message(&S::insertPanel, "Open insert panel") + QStringLiteral("(Ctrl+/)"));
    }
    QRectF boundingRect() const override { return QRectF(0, 0, 22, 22); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        painter->setPen(QPen(QColor(0, 0, 0, 110), 1.6, Qt::SolidLine, Qt::RoundCap));
        painter->drawLine(QPointF(11, 5), QPointF(11, 17));
        painter->drawLine(QPointF(5, 11), QPointF(17, 11));
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override
    {
        // Runs on release, so moving off the button before letting go cancels the click. The
        // callback may be empty and is checked first.
        if (boundingRect().contains(event->pos()) && m_tools->m_layout->addCallback())
            m_tools->m_layout->addCallback()();
    }

private:
    BlockTools* m_tools;
};

// The width slider: the value as a whole number, then a track from 1 to 6.
class BlockTools::Slider : public QGraphicsItem {
public:
    explicit Slider(BlockTools* tools) : QGraphicsItem(tools), m_tools(tools)
    {
        setAcceptedMouseButtons(Qt::LeftButton);
    }
    void setWidth(double width)
    {
        // boundingRect() depends on m_width, so the scene has to be told before the value changes.
        prepareGeometryChange();
        m_width = width;
    }
    QRectF boundingRect() const override { return QRectF(0, 0, m_width, 26); }
    // The track leaves 30 px on the left for the number and 10 px on the right. It is never
    // narrower than 10 px, which also keeps the division in update() away from zero.
    QRectF track() const { return QRectF(30, 11, qMax(10.0, m_width - 40), 4); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillRect(boundingRect(), QColor(255, 255, 255, 235));
        painter->setPen(QColor(0xFF484848));
        // The number is cut, not rounded: 3.9 shows as 3.
        painter->drawText(QRectF(0, 0, 26, 26), Qt::AlignCenter, QString::number(int(m_tools->m_slider.value)));
        const QRectF t = track();
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0xFFBBDEFB));
        painter->drawRoundedRect(t, 2, 2);
        // The inverse of the mapping in update(): value 1 puts the knob at the track's left end, 6
        // at its right end.
        const double x = t.left() + t.width() * (m_tools->m_slider.value - 1) / 5.0;
        painter->setBrush(QColor(0xFF448AFF));
        painter->drawEllipse(QPointF(x, t.center().y()), 7, 7);
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override
    {
        update(event->pos());
        event->accept();
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override { update(event->pos()); }

private:
    // Turns a pointer position into a value from 1 to 6, clamped at the track's ends. At width 100
    // the track starts at 30 and is 60 wide, so x = 60 is halfway and gives 1 + 5 x 0.5 = 3.5.
    // This overload hides the item's own update(), hence the qualified call at the end.
    void update(const QPointF& point)
    {
        const QRectF t = track();
        const double value = 1 + 5 * qBound(0.0, (point.x() - t.left()) / t.width(), 1.0);
        m_tools->moveSlider(value);
        QGraphicsItem::update();
    }
    BlockTools* m_tools;
    double m_width = 100;
};

// The default random source yields 0 to 99; setRandom() replaces it.
BlockTools::BlockTools(DefaultDocumentLayout* layout, DocumentComposer* composer, QGraphicsItem* parent)
    : QGraphicsObject(parent), m_layout(layout), m_composer(composer),
      m_random([] { return int(QRandomGenerator::global()->bounded(100)); })
{
    // The parts are made once every member is set: making one (its cursor) can ask the scene for
    // this item's box.
    m_handle = new Handle(this);
    m_add = new AddButton(this);
    m_sliderItem = new Slider(this);
    setFlag(ItemHasNoContents, false);
    // While a drag runs this item covers the whole layout, so it takes no buttons itself; the
    // child items accept their own.
    setAcceptedMouseButtons(Qt::NoButton);
    setZValue(10);
    connect(layout, &DefaultDocumentLayout::sizeChanged, this, [this] { refresh(); });
    // A single shot with interval 0 fires once control is back in the event loop, and several
    // requests before that collapse into one. The flag tells refresh() not to postpone again,
    // which would otherwise repeat for as long as the block has no band.
    m_laterRefresh.setSingleShot(true);
    m_laterRefresh.setInterval(0);
    connect(&m_laterRefresh, &QTimer::timeout, this, [this] {
        m_refreshingLater = true;
        refresh();
        m_refreshingLater = false;
    });
    refresh();
}

BlockTools::~BlockTools() = default;

// Empty without a selection, which refresh() takes as nothing to show.
QString BlockTools::baseNodeId() const
{
    const std::optional<DocumentSelection>& selection = m_composer->selection();
    return selection ? selection->base.nodeId : QString();
}

int BlockTools::baseIndex() const { return m_layout->nodeIndex(baseNodeId()); }

void BlockTools::followBounds()
{
    // Outside a drag the box is empty because only a drag paints here. The early return below
    // spares the scene a geometry change on refreshes that alter nothing.
    const QRectF bounds = m_dragging ? QRectF(QPointF(), m_layout->size()) : QRectF();
    if (bounds == m_bounds)
        return;
    prepareGeometryChange();
    m_bounds = bounds;
}

void BlockTools::refresh()
{
    followBounds();
    const QString id = baseNodeId();
    // For a known block that is not laid out yet, the controls stay as they were until the
    // postponed pass. A drag does not wait, as its state has to show at once.
    if (!id.isEmpty() && !m_refreshingLater && !m_dragging) {
        const int index = m_layout->nodeIndex(id);
        if (index >= 0 && !m_layout->laidOutBandOfNode(index)) {
            m_laterRefresh.start();
            return;
        }
    }
    m_laterRefresh.stop();
    const std::optional<QRectF> slot = id.isEmpty() ? std::nullopt : m_layout->slotRect(id);
    const bool show = slot && !m_dragging;
    // The handle stays visible during a drag although it paints nothing: hiding an item takes the
    // mouse grab from it, and the moves and the release would be lost.
    m_handle->setVisible(show || m_dragging);
    // A keystroke refreshes the tools too: the handle is drawn again only when its look changes
    // (moving or showing it repaints it by itself).
    if (m_handleDrawnDragging != m_dragging) {
        m_handleDrawnDragging = m_dragging;
        m_handle->update();
    }
    m_add->setVisible(show);
    if (show) {
        m_handle->setNode(id);
        m_handle->setPos(slot->left(), slot->top() + 2);
        m_add->setPos(slot->left() + 20, slot->top() + 2);
        const DocumentNodePtr node = m_layout->document().nodeAt(baseIndex());
        QString tip = message(&S::drag, "Long press to drag");
        if (node && node->ind() != 0)
            tip += message(&S::clickChange, ", Click to modify the width ratio");
        if (m_handle->toolTip() != tip)
            m_handle->setToolTip(tip);
    }
    // The slider belongs to the block index it was opened for. Moving the caret to another block
    // hides it without closing its state.
    const bool slider = show && m_slider.open && m_slider.nodeIndex == baseIndex();
    m_sliderItem->setVisible(slider);
    if (slider) {
        m_sliderItem->setPos(slot->left() + DefaultDocumentLayout::contentLeft, slot->top());
        m_sliderItem->setWidth(slot->width() - DefaultDocumentLayout::contentLeft - DefaultDocumentLayout::slotBorder);
    }
    // Only a drag draws here (its drop line); ending one repaints what it drew by itself
    // (cancelDrag). Otherwise a keystroke's refresh would add a repaint at the text's top-left
    // corner whenever that is in view, and the view would paint everything from there down to
    // the typed line again and put two images.
    if (m_dragging)
        update();
}

// The order of the tests settles overlaps. The top strip of the first block comes first, then the
// right strip, the left strip and last the body. With a slot ending at x = 800, a point at 770 is
// a right target even though it may also lie over the body. A point with no node or no slot, or in
// none of these areas, gives kind none.
BlockTools::DropTarget BlockTools::dropTargetAt(const QPointF& point) const
{
    const int i = m_layout->slotIndexAt(point);
    const DocumentNodePtr node = m_layout->document().nodeAt(i);
    if (node) {
        const std::optional<QRectF> slot = m_layout->slotRect(node->id());
        if (!slot)
            return {};
        const double contentLeft = slot->left() + DefaultDocumentLayout::contentLeft;
        const double contentRight = slot->right() - DefaultDocumentLayout::slotBorder;
        if (i == 0 && point.y() < slot->top() + topStripHeight && point.x() >= contentLeft && point.x() < contentRight)
            return {DropKind::top, -1};
        if (point.x() >= slot->right() - stripWidth)
            return {DropKind::right, i};
        const double leftStrip = slot->left() + DefaultDocumentLayout::slotLeftMargin;
        if (point.x() >= leftStrip && point.x() < leftStrip + stripWidth)
            return {DropKind::left, i};
        if (point.x() >= contentLeft && point.x() < contentRight)
            return {DropKind::body, i};
    }
    return {};
}

// The point is in this item's coordinates. The drag flag is set before refresh(), which reads it
// to grow the bounds and hide the add button and slider.
void BlockTools::startDrag(const QString& nodeId, const QPointF& point)
{
    m_draggedId = nodeId;
    m_dragging = true;
    m_pointer = point;
    m_hovered = {};
    m_layout->setDragging(true);
    refresh();
}

void BlockTools::dragMove(const QPointF& point)
{
    prepareGeometryChange();
    m_pointer = point;
    // Kept for painting only; drop() works out its target again from the release point.
    m_hovered = dropTargetAt(point);
    update();
}

// Ends a drag without touching the document; drop() uses it too. The flag is cleared before
// refresh() so that the bounds shrink, and the geometry change is announced while they still cover
// the painted line and bar, so that area is repainted.
void BlockTools::cancelDrag()
{
    m_dragging = false;
    m_hovered = {};
    m_layout->setDragging(false);
    prepareGeometryChange();
    refresh();
}

void BlockTools::drop(const QPointF& point)
{
    // Taken before cancelDrag() switches the layout out of its drag mode. Using the release point
    // means a drop works even if the pointer never moved after the drag began.
    const DropTarget target = dropTargetAt(point);
    const QString dragged = m_draggedId;
    cancelDrag();
    MutableDocument& document = m_layout->document();
    switch (target.kind) {
    case DropKind::body: dropOnBody(document, dragged, target.index); break;
    case DropKind::left: dropBeside(document, dragged, target.index, false, m_random); break;
    case DropKind::right: dropBeside(document, dragged, target.index, true, m_random); break;
    case DropKind::top: dropOnTop(document, dragged); break;
    case DropKind::none: break;
    }
    // Row numbers and weights are plain fields: regroup the page.
    m_layout->rebuild();
    refresh();
}

// Toggles the slider for the base block, handing over the node's ind() and wid(); without a base
// node nothing happens.
void BlockTools::tapHandle()
{
    const int index = baseIndex();
    const DocumentNodePtr node = m_layout->document().nodeAt(index);
    if (!node)
        return;
    m_slider = toggleWidthSlider(m_slider, index, node->ind(), node->wid());
    refresh();
}

void BlockTools::moveSlider(double value)
{
    // The layout is rebuilt only when the call reports a change, so pointer moves without effect
    // cost no regrouping.
    if (setWidthFromSlider(m_layout->document(), m_slider, value)) {
        m_layout->rebuild();
        refresh();
    }
}

QRectF BlockTools::boundingRect() const { return m_bounds; }

void BlockTools::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!m_dragging)
        return;
    // The hovered drop target's green line.
    if (m_hovered.kind == DropKind::top) {
        if (const auto slot = m_layout->slotRect(m_layout->document().nodeAt(0)->id()))
            painter->fillRect(QRectF(slot->left() + DefaultDocumentLayout::contentLeft, slot->top(),
                                     slot->width() - DefaultDocumentLayout::contentLeft - DefaultDocumentLayout::slotBorder,
                                     topStripHeight),
                              dropColor);
    } else if (m_hovered.kind != DropKind::none) {
        // The target is stored as an index, so node and slot are looked up at each paint, and no
        // line is drawn if either is gone.
        const DocumentNodePtr node = m_layout->document().nodeAt(m_hovered.index);
        if (const auto slot = node ? m_layout->slotRect(node->id()) : std::nullopt) {
            QRectF line;
            if (m_hovered.kind == DropKind::body)
                line = QRectF(slot->left() + DefaultDocumentLayout::contentLeft, slot->bottom() - 6,
                              slot->width() - DefaultDocumentLayout::contentLeft - DefaultDocumentLayout::slotBorder, 6);
            else if (m_hovered.kind == DropKind::left)
                line = QRectF(slot->left() + DefaultDocumentLayout::slotLeftMargin, slot->top(), 6, slot->height());
            else
                line = QRectF(slot->right() - 6, slot->top(), 6, slot->height());
            painter->fillRect(line, dropColor);
        }
    }
    // The drag feedback: a translucent green bar beside the pointer.
    const QString text = QStringLiteral("请拖动到目的位置，拖动到左右两侧可并列");
    const QFontMetricsF metrics(painter->font());
    // The bar starts 10 px left of and 10 px below the pointer. Its 36 extra px are 28 before the
    // text and 8 after it.
    const QRectF bar(m_pointer + QPointF(-10, 10), QSizeF(metrics.horizontalAdvance(text) + 36, 28));
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    QColor green = dropColor;
    green.setAlphaF(0.5);
    painter->setBrush(green);
    painter->drawRoundedRect(bar, 4, 4);
    painter->setPen(Qt::white);
    painter->drawText(bar.adjusted(28, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
}

#include "moc_block_tools.cpp"
