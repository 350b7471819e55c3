/*
 * Draws a list item's check box beside its text and turns a left click on the marker column into
 * the node's check action. The view changes no check state itself: a click runs m_onTap, and a new
 * state arrives through updateContext, which passes it to setChecked. An invisible child item
 * takes the clicks, so its rect has to follow the indent and the row height, and both setChecked
 * and layoutToWidth set it again.
 */
#include "document_editor/checkbox_item_component.h"

#include "document/list_item_node.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPainterPath>

// The clickable marker column.
class CheckboxItemComponent::TapTarget : public QGraphicsItem {
public:
    explicit TapTarget(CheckboxItemComponent* owner) : QGraphicsItem(owner), m_owner(owner)
    {
        setAcceptedMouseButtons(Qt::LeftButton);
        setCursor(Qt::PointingHandCursor);
        setFlag(ItemHasNoContents);
    }
    void setRect(const QRectF& rect)
    {
        // The scene has to hear of the change while boundingRect still gives the old rect, so this
        // comes before the assignment.
        prepareGeometryChange();
        m_rect = rect;
    }
    QRectF boundingRect() const override { return m_rect; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

protected:
    // Accepting the press makes this item the mouse grabber; without it the release would not
    // arrive here.
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override
    {
        // A press that is dragged off the column and released outside does nothing.
        if (m_rect.contains(event->pos()))
            m_owner->tap();
    }

private:
    CheckboxItemComponent* m_owner;
    QRectF m_rect;
};

CheckboxItemComponent::CheckboxItemComponent(ComponentKeyPtr key, TextComponentConfig textConfig, int indent,
                                             bool checked, QColor checkColor, std::function<void()> onTap)
    : ListItemRowView(std::move(key), std::move(textConfig)), m_checked(checked), m_checkColor(std::move(checkColor)),
      m_onTap(std::move(onTap)), m_target(new TapTarget(this))
{
    // m_checked already equals checked here, so this call only sets up the marker and click
    // geometry.
    setChecked(checked, indent);
}

CheckboxItemComponent::~CheckboxItemComponent() = default;

void CheckboxItemComponent::setChecked(bool checked, int indent)
{
    if (checked != m_checked)
        update();
    m_checked = checked;
    // Indent 0 gives a column 1 * 25 - 2 = 23 wide, indent 1 gives 48.
    setLeadingBox(0, (indent + 1) * 25.0 - 2, baseStyle().effectiveFontSize(), 4);
    const QRectF box = leadingBox();
    // The extra 4 takes in the gap before the text; the larger of the two heights keeps a marker
    // taller than the row clickable.
    m_target->setRect(QRectF(0, 0, box.width() + 4, qMax(size().height(), box.bottom())));
}

void CheckboxItemComponent::layoutToWidth(double width)
{
    ListItemRowView::layoutToWidth(width);
    const QRectF box = leadingBox();
    // Wrapping at the new width can change the row height, so the click area is measured after the
    // base layout.
    m_target->setRect(QRectF(0, 0, box.width() + 4, qMax(size().height(), box.bottom())));
}

bool CheckboxItemComponent::updateContext(const ComponentContext& context)
{
    const auto node = nodeAs<ListItemNode>(context.documentNode);
    if (!node || node->type() != ListItemType::checkbox)
        return false;
    setTextConfig(textConfigFor(*node, context, "checkboxItemBuilder"));
    m_checkColor = context.palette.onSurface;
    // A weak pointer keeps this view from holding the node alive; a click after the node is gone
    // does nothing.
    std::weak_ptr<ListItemNode> weak = node;
    m_onTap = [weak] {
        if (const auto item = weak.lock())
            item->triggerCheck();
    };
    setChecked(node->isCheck(), node->indent());
    return true;
}

void CheckboxItemComponent::tap()
{
    if (m_onTap)
        m_onTap();
}

void CheckboxItemComponent::paintMarker(QPainter* painter, const QRectF& box)
{
    // For a box whose right edge is at 23, the check box spans x from 2 to 18, centred vertically.
    const QRectF check(box.right() - 1 - 4 - 16, box.center().y() - 8, 16, 16);
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF frame = check.adjusted(1.5, 1.5, -1.5, -1.5);
    if (m_checked) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_checkColor);
        painter->drawRoundedRect(check.adjusted(1, 1, -1, -1), 2.5, 2.5);
        QPainterPath tick;
        // The tick's corners are fractions of the 13 x 13 frame: it starts 2.6 from the left,
        // turns 5.46 from the left and ends 2.08 from the right.
        tick.moveTo(frame.left() + frame.width() * 0.2, frame.center().y() + frame.height() * 0.02);
        tick.lineTo(frame.left() + frame.width() * 0.42, frame.bottom() - frame.height() * 0.22);
        tick.lineTo(frame.right() - frame.width() * 0.16, frame.top() + frame.height() * 0.24);
        painter->setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(tick);
    } else {
        painter->setPen(QPen(m_checkColor, 1.5));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(frame, 2, 2);
    }
}

std::unique_ptr<BlockView> checkboxItemBuilder(const ComponentContext& context)
{
    const auto node = nodeAs<ListItemNode>(context.documentNode);
    if (!node || node->type() != ListItemType::checkbox)
        return nullptr;
    std::weak_ptr<ListItemNode> weak = node;
    return std::make_unique<CheckboxItemComponent>(
        context.componentKey, ListItemRowView::textConfigFor(*node, context, "checkboxItemBuilder"), node->indent(),
        node->isCheck(), context.palette.onSurface, [weak] {
            if (const auto item = weak.lock())
                item->triggerCheck();
        });
}
