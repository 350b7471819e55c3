/*
 * Turns a paragraph node and its context into the configuration that the base text component
 * displays. Construction and every later update go through the same function, so a reused view
 * ends up with the same settings as a new one. The builder and the update both check the node's
 * type before that function dereferences it.
 */
#include "document_editor/paragraph_component.h"

#include "document/paragraph_node.h"
#include "document_editor/component_styles.h"
#include "document_editor/paragraph_text.h"

namespace {

// AlignAbsolute keeps Qt from swapping left and right in right-to-left text. An absent or unknown
// "textAlign" falls through to the side on which the direction starts.
Qt::Alignment alignmentFor(const QVariantMap& metadata, Qt::LayoutDirection direction)
{
    const QString align = metadata.value(QStringLiteral("textAlign")).toString();
    if (align == QLatin1String("left"))
        return Qt::AlignLeft | Qt::AlignAbsolute;
    if (align == QLatin1String("center"))
        return Qt::AlignHCenter;
    if (align == QLatin1String("right"))
        return Qt::AlignRight | Qt::AlignAbsolute;
    if (align == QLatin1String("justify"))
        return Qt::AlignJustify;
    return direction == Qt::RightToLeft ? Qt::AlignRight | Qt::AlignAbsolute : Qt::AlignLeft | Qt::AlignAbsolute;
}

} // namespace

TextComponentConfig ParagraphComponent::configFor(const ParagraphNode& node, const ComponentContext& context)
{
    const std::optional<SelectionStyle> style = selectionStyleOf(context);
    TextComponentConfig config;
    config.text = *node.text();
    // Worked out again for each configuration, so editing the first letter can move a paragraph
    // without "textAlign" to the other side.
    const Qt::LayoutDirection direction = getParagraphDirection(node.plainText());
    config.textDirection = direction;
    config.textAlignment = alignmentFor(node.metadata(), direction);
    config.styleBuilder = textStyleBuilderOf(context);
    config.metadata = node.metadata();
    config.textSelection = context.textSelection();
    // Without a selection style the highlight and the caret are still configured, but in a
    // transparent colour.
    config.selectionColor = style ? style->selectionColor : QColor(Qt::transparent);
    config.showCaret = context.caretInNode();
    config.caretColor = style ? style->caretColor : QColor(Qt::transparent);
    return config;
}

// The node must be a ParagraphNode, as the cast result is dereferenced unchecked; paragraphBuilder
// makes sure of it.
ParagraphComponent::ParagraphComponent(const ComponentContext& context)
    : TextComponent(context.componentKey,
                    configFor(*nodeAs<ParagraphNode>(context.documentNode), context))
{
}

// False means the node is of another type; the current configuration is then left as it was.
bool ParagraphComponent::updateContext(const ComponentContext& context)
{
    const auto node = nodeAs<ParagraphNode>(context.documentNode);
    if (!node)
        return false;
    setConfig(configFor(*node, context));
    return true;
}

std::unique_ptr<BlockView> paragraphBuilder(const ComponentContext& context)
{
    if (!nodeAs<ParagraphNode>(context.documentNode))
        return nullptr;
    return std::make_unique<ParagraphComponent>(context);
}
