/*
 * Builds and updates the view of a horizontal rule. The component wraps a private view that paints
 * the line and the selection frame, and forwards selection changes to it. The builder and
 * updateContext() both read the selection and its colour from the component context, so a new view
 * and an updated one look alike.
 */
#include "document_editor/horizontal_rule_component.h"

#include "document/horizontal_rule_node.h"
#include "document_editor/selection_style.h"

#include <QPainter>

namespace {

// The framed band with the divider line.
class RuleView : public BlockView {
public:
    RuleView(QColor color, double thickness) : BlockView(nullptr), m_color(color), m_thickness(thickness)
    {
        setAcceptedMouseButtons(Qt::NoButton);
    }

    void layoutToWidth(double width) override
    {
        prepareGeometryChange();
        m_width = width;
    }
    // The 2 added to the band leaves one pixel above and below for the frame, so the height is 18
    // whether or not the rule is selected.
    QSizeF size() const override { return QSizeF(m_width, HorizontalRuleComponent::bandHeight + 2); }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const QRectF box(QPointF(), size());
        const double y = box.center().y();
        // The line is centred and kept clear of the side frame: for width 200 and thickness 1 it
        // runs from x 1 to 199 and from y 8.5 to 9.5. The clamp covers boxes narrower than 2.
        painter->fillRect(QRectF(1, y - m_thickness / 2, qMax(0.0, box.width() - 2), m_thickness), m_color);
        if (m_selected && m_selectionColor.isValid() && m_selectionColor.alpha() > 0) {
            painter->setPen(QPen(m_selectionColor, 1));
            painter->setBrush(Qt::NoBrush);
            // A pen 1 wide straddles the rectangle's edge, so insetting by half a pixel keeps the
            // whole stroke inside the box.
            painter->drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }

    void setSelected(bool selected, const QColor& selectionColor)
    {
        // An unchanged state returns early and causes no repaint.
        if (selected == m_selected && selectionColor == m_selectionColor)
            return;
        m_selected = selected;
        m_selectionColor = selectionColor;
        update();
    }
    bool selected() const { return m_selected; }

private:
    QColor m_color;
    double m_thickness;
    double m_width = 0;
    bool m_selected = false;
    QColor m_selectionColor;
};

QColor selectionColorOf(const ComponentContext& context)
{
    // Without a selection style the colour is transparent, which paint() treats as no frame.
    const SelectionStyle* style = context.extensions.get<SelectionStyle>(ComponentExtensions::selectionStylesKey);
    return style ? style->selectionColor : QColor(Qt::transparent);
}

} // namespace

HorizontalRuleComponent::HorizontalRuleComponent(ComponentKeyPtr key, QColor color, double thickness,
                                                 QColor selectionColor, bool selected)
    : BoxComponent(std::move(key), std::make_unique<RuleView>(color, thickness))
{
    setSelected(selected, selectionColor);
}

void HorizontalRuleComponent::setSelected(bool selected, const QColor& selectionColor)
{
    // The cast holds because the constructor hands a RuleView to BoxComponent as the child.
    static_cast<RuleView*>(child())->setSelected(selected, selectionColor);
}

bool HorizontalRuleComponent::isSelected() const { return static_cast<RuleView*>(child())->selected(); }

bool HorizontalRuleComponent::updateContext(const ComponentContext& context)
{
    // False means the node is no rule and the view was left untouched.
    if (!nodeAs<HorizontalRuleNode>(context.documentNode))
        return false;
    setSelected(context.nodeSelection.has_value(), selectionColorOf(context));
    return true;
}

std::unique_ptr<BlockView> horizontalRuleBuilder(const ComponentContext& context)
{
    if (!nodeAs<HorizontalRuleNode>(context.documentNode))
        return nullptr;
    return std::make_unique<HorizontalRuleComponent>(context.componentKey, QColor(Qt::gray), 1.0,
                                                     selectionColorOf(context), context.nodeSelection.has_value());
}
