/*
 * Shows a code block as a framed box with a language header and unwrapped code that scrolls
 * sideways. The text component sits inside a clipping child, and scrolling moves the text by
 * m_scroll while the clip stays put. layoutToWidth sets the size, the clip and the text position
 * together; updateContext runs it again after new text, and wheelEvent goes through
 * setScrollOffset. The frame, the language and the scroll thumb are painted by the component
 * itself, beneath its children.
 */
#include "document_editor/code_component.h"

#include "document/code_node.h"
#include "document_editor/component_styles.h"

#include <QGraphicsSceneWheelEvent>
#include <QPainter>

// Clips the code to the box's inner area.
class CodeComponent::Viewport : public QGraphicsItem {
public:
    explicit Viewport(QGraphicsItem* parent) : QGraphicsItem(parent)
    {
        // The default shape is the bounding rect, so m_rect is what cuts off the scrolled code.
        setFlag(ItemClipsChildrenToShape);
        setFlag(ItemHasNoContents);
        setAcceptedMouseButtons(Qt::NoButton);
    }
    void setRect(const QRectF& rect)
    {
        prepareGeometryChange();
        m_rect = rect;
    }
    QRectF boundingRect() const override { return m_rect; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

private:
    QRectF m_rect;
};

TextRunStyle CodeComponent::codeStyle(bool dark)
{
    TextRunStyle style;
    style.families = {QStringLiteral("FangYuanTi"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")};
    style.fontSize = 14;
    style.letterSpacing = 1;
    style.lineHeight = 1.4;
    style.color = dark ? QColor(0xFFD1D1D1) : QColor(0xFF212121);
    return style;
}

TextComponentConfig CodeComponent::configFor(const ComponentContext& context) const
{
    // The node is used unchecked: callers must already know that it is a CodeNode, as codeBuilder
    // and updateContext make sure.
    const auto node = nodeAs<CodeNode>(context.documentNode);
    const SelectionStyle style = requireSelectionStyle(context, "codeBuilder");
    const bool dark = context.palette.dark;
    TextComponentConfig config;
    config.text = *node->text();
    // The theme flag is captured by value, so a theme change takes effect only through a new
    // config.
    config.styleBuilder = [dark](const AttributionSet&) { return codeStyle(dark); };
    config.textSelection = context.textSelection();
    config.selectionColor = style.selectionColor;
    config.showCaret = context.caretInNode();
    config.caretColor = dark ? QColor(Qt::white) : QColor(0xFF212121);
    return config;
}

CodeComponent::CodeComponent(const ComponentContext& context)
    : BlockView(context.componentKey), m_viewport(new Viewport(this)),
      m_text(new TextComponent(context.componentKey, configFor(context), m_viewport))
{
    setAcceptedMouseButtons(Qt::NoButton);
    m_language = nodeAs<CodeNode>(context.documentNode)->altText();
    m_dark = context.palette.dark;
}

CodeComponent::~CodeComponent() = default;

bool CodeComponent::updateContext(const ComponentContext& context)
{
    const auto node = nodeAs<CodeNode>(context.documentNode);
    if (!node)
        return false;
    m_text->setConfig(configFor(context));
    if (node->altText() != m_language || context.palette.dark != m_dark) {
        m_language = node->altText();
        m_dark = context.palette.dark;
        update();
    }
    // New text can change the height and the scroll range, so the last width is laid out again.
    // Before the first layout there is no positive width and nothing to redo.
    if (m_size.width() > 0)
        layoutToWidth(m_size.width());
    return true;
}

double CodeComponent::maxScrollOffset() const
{
    // With a width of 300, inner is 300 - 16 = 284; text 500 wide can scroll by 216, and text of
    // 284 or less not at all.
    const double inner = qMax(0.0, m_size.width() - 2 * padding);
    return qMax(0.0, m_text->size().width() - inner);
}

void CodeComponent::setScrollOffset(double offset)
{
    const double clamped = qBound(0.0, offset, maxScrollOffset());
    if (clamped == m_scroll)
        return;
    m_scroll = clamped;
    m_text->setPos(padding - m_scroll, headerHeight);
    // Moving the text repaints only the text; the thumb is drawn by this item and needs its own
    // repaint.
    update();
}

void CodeComponent::layoutToWidth(double width)
{
    prepareGeometryChange();
    m_text->layoutToWidth(CaretSelectableText::unbounded);
    const double height = headerHeight + m_text->size().height() + padding;
    m_size = QSizeF(width, height);
    // The 2 px above and below leave room for selection boxes, which reach that far beyond their
    // lines.
    m_viewport->setRect(QRectF(padding, headerHeight - 2, qMax(0.0, width - 2 * padding), m_text->size().height() + 4));
    // Shorter lines or a wider box can leave the old offset past the end. maxScrollOffset reads
    // m_size and the text's size, so both are set before this.
    m_scroll = qBound(0.0, m_scroll, maxScrollOffset());
    m_text->setPos(padding - m_scroll, headerHeight);
}

void CodeComponent::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // The half-pixel inset centres the 1-px outline on pixel centres, which keeps it sharp and
    // inside the bounds.
    const QRectF box = QRectF(QPointF(), m_size).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(m_dark ? QColor(0xFF343434) : QColor(0xFFE0E0E0), 1));
    painter->setBrush(m_dark ? QColor(0xFF262626) : QColor(0xFFF7F7F7));
    painter->drawRoundedRect(box, 4, 4);
    QFont font = codeStyle(m_dark).font();
    font.setPixelSize(12);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    painter->setFont(font);
    painter->setPen(m_dark ? QColor(0xFF9E9E9E) : QColor(0xFF757575));
    painter->drawText(QRectF(padding, 0, m_size.width() - 2 * padding, headerHeight), Qt::AlignVCenter | Qt::AlignLeft,
                      m_language);
    // A positive range also means the divisions below never divide by zero.
    if (maxScrollOffset() > 0) {
        const double inner = m_size.width() - 2 * padding;
        const double total = m_text->size().width();
        // The thumb takes the share of the track that the visible part has of the text: 284 * 284
        // / 500 is about 161. At the largest offset its right end meets the end of the track.
        const double thumb = qMax(24.0, inner * inner / total);
        const double x = padding + (inner - thumb) * (m_scroll / maxScrollOffset());
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_dark ? QColor(255, 255, 255, 60) : QColor(0, 0, 0, 50));
        painter->drawRoundedRect(QRectF(x, m_size.height() - 5, thumb, 3), 1.5, 1.5);
    }
}

void CodeComponent::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    // Shift turns an ordinary vertical wheel into sideways scrolling.
    const bool horizontal = event->orientation() == Qt::Horizontal || (event->modifiers() & Qt::ShiftModifier);
    if (!horizontal || maxScrollOffset() <= 0) {
        // An ignored event goes on to the items beneath, so a plain vertical wheel over the code
        // is not swallowed here.
        event->ignore();
        return;
    }
    // A positive delta moves back towards the line starts: 120 lowers the offset by 60. At either
    // end the offset stays put, yet the event is still accepted.
    setScrollOffset(m_scroll - event->delta() / 2.0);
    event->accept();
}

std::unique_ptr<BlockView> codeBuilder(const ComponentContext& context)
{
    // Checked before construction because the constructor dereferences the node.
    if (!nodeAs<CodeNode>(context.documentNode))
        return nullptr;
    return std::make_unique<CodeComponent>(context);
}
