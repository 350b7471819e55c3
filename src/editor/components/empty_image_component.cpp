/*
 * Draws the chooser shown in place of missing media and passes the user's choice to the image
 * actions. The label is painted by hand, while the two entries are child buttons, so painting and
 * button placement work out the same centred row separately and must agree. A context update
 * refreshes the selection and caret colours, or reports that this view no longer fits the node.
 */
#include "editor/components/empty_image_component.h"

#include "document/image_node.h"
#include "document_editor/component_styles.h"
#include "editor/components/block_button.h"
#include "editor/components/block_caret_edge.h"
#include "editor/components/image_block_actions.h"
#include "l10n/s.h"

#include <QPainter>

namespace {

const QColor kIdleFill(173, 209, 250, 181);

QString chooserLabel()
{
    return QStringLiteral("    ") + S::current().image() + QLatin1Char('/') + S::current().video();
}

QFont labelFont()
{
    QFont font;
    font.setPixelSize(14);
    return font;
}

} // namespace

EmptyImageComponent::EmptyImageComponent(ComponentKeyPtr key, QColor selectionColor, bool selected, QColor caretColor,
                                         std::unique_ptr<ImageBlockActions> actions)
    : BlockView(std::move(key)), m_selectionColor(std::move(selectionColor)), m_selected(selected),
      m_actions(std::move(actions))
{
    // The box itself takes no mouse buttons, so a press beside the entries goes on to whatever
    // lies beneath; the entries handle their own clicks.
    setAcceptedMouseButtons(Qt::NoButton);
    const QColor ink(0xFF424242);
    m_local = new BlockButton(QStringLiteral("assets/images/file.png"), 32, 4, ink, this);
    m_local->setLabel(S::current().local(), labelFont(), ink);
    m_local->setAction([this] { m_actions->changeImageUrl(QStringLiteral("FILE")); });
    m_network = new BlockButton(QStringLiteral("assets/images/web.png"), 32, 4, ink, this);
    m_network->setLabel(S::current().network(), labelFont(), ink);
    m_network->setAction([this] { m_actions->changeImageUrl(QStringLiteral("LINK")); });
    m_caret = new BlockCaretEdge(this, this);
    m_caret->setColor(caretColor);
    m_caret->setIsRight(true);
    m_caret->setSelected(selected);
}

// Defined here because the header only forward-declares ImageBlockActions, and unique_ptr needs
// the full type to delete it.
EmptyImageComponent::~EmptyImageComponent() = default;

bool EmptyImageComponent::updateContext(const ComponentContext& context)
{
    const auto node = nodeAs<ImageNode>(context.documentNode);
    if (!node || !node->imageUrl().isEmpty())
        return false; // media arrived: the block becomes an ImageComponent
    const std::optional<SelectionStyle> style = selectionStyleOf(context);
    m_selectionColor = style ? style->selectionColor : QColor(Qt::transparent);
    m_selected = context.nodeSelection.has_value();
    m_caret->setSelected(m_selected);
    m_caret->setColor(m_actions->host().surfaceColor(context.palette));
    update();
    return true;
}

void EmptyImageComponent::layoutToWidth(double width)
{
    // Must come before the width changes, because the scene still has the old geometry on record.
    prepareGeometryChange();
    m_width = width;
    place();
}

QSizeF EmptyImageComponent::size() const
{
    return QSizeF(m_width, boxHeight);
}

// Centres label, gap, Local, gap and Network as one row. With a width of 800, a label of 80 and
// two entries of 70, the row is 80 + 24 + 164 = 268 wide and starts at 266, so Local goes to 370
// and Network to 464.
void EmptyImageComponent::place()
{
    const QFontMetricsF metrics(labelFont());
    const double labelWidth = metrics.horizontalAdvance(chooserLabel());
    const double entries = m_local->boundingRect().width() + 24 + m_network->boundingRect().width();
    const double total = labelWidth + 24 + entries;
    // A block narrower than the row starts it at 0 and lets it run over on the right.
    double x = qMax(0.0, (m_width - total) / 2) + labelWidth + 24;
    const double top = (boxHeight - m_local->boundingRect().height()) / 2;
    m_local->setPos(x, top);
    x += m_local->boundingRect().width() + 24;
    m_network->setPos(x, top);
    m_caret->setHeight(boxHeight, m_width);
}

void EmptyImageComponent::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF box(QPointF(), size());
    // A selection whose colour is fully transparent keeps the idle fill, so the box stays visible.
    painter->fillRect(box, m_selected && m_selectionColor.alpha() > 0 ? m_selectionColor : kIdleFill);
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    const QString label = chooserLabel();
    const double labelWidth = metrics.horizontalAdvance(label);
    const double entries = m_local->boundingRect().width() + 24 + m_network->boundingRect().width();
    // The same sum as in place(); a change to the gap or the label must be made in both, or the
    // text drifts away from the buttons.
    const double left = qMax(0.0, (m_width - (labelWidth + 24 + entries)) / 2);
    painter->setFont(font);
    painter->setPen(QColor(0xFF424242));
    painter->drawText(QRectF(left, 0, labelWidth + 4, boxHeight), Qt::AlignVCenter | Qt::AlignLeft, label);
}

#include "moc_empty_image_component.cpp"
