/*
 * Shows one block's text and answers caret questions about it. A configuration goes through
 * `apply()`, which turns it into a styled span plus selection and caret settings on the `m_text`
 * child; `layoutToWidth()` then gives the child its width and fits the bounds to its size. Moves
 * by character or word work on the plain string, while lines and points are asked of the child's
 * layout. The string comes from the configured `text` even when a ready-made span is shown, so
 * offsets agree only if both hold the same characters.
 */
#include "document_editor/text_component.h"

#include "document/commands/character_bounds.h"
#include "document/document_exception.h"

namespace {

// Accepts the block type either as an `Attribution` or as a value that converts to a non-empty
// string, which becomes a `NamedAttribution`; a missing or empty value gives none.
std::optional<Attribution> blockTypeOf(const QVariantMap& metadata)
{
    const QVariant value = metadata.value(QStringLiteral("blockType"));
    if (!value.isValid())
        return std::nullopt;
    if (value.metaType() == QMetaType::fromType<Attribution>())
        return value.value<Attribution>();
    const QString id = value.toString();
    if (id.isEmpty())
        return std::nullopt;
    return NamedAttribution(id);
}

// Only the plain space separates words here: tabs and line breaks count as part of a word. `index`
// must lie inside the text.
bool isSpace(const QString& text, int index) { return text.at(index) == QLatin1Char(' '); }

} // namespace

TextComponent::TextComponent(ComponentKeyPtr key, TextComponentConfig config, QGraphicsItem* parent)
    : BlockView(std::move(key), parent), m_config(std::move(config)), m_text(new CaretSelectableText(this))
{
    setAcceptedMouseButtons(Qt::NoButton);
    // The child item does the painting, so the scene need not call paint on this one.
    setFlag(ItemHasNoContents);
    componentKey()->bind(this, this);
    apply();
}

TextComponent::~TextComponent() { componentKey()->unbind(this); }

TextRunStyle TextComponent::blockTypeStyle(const TextStyleBuilder& builder, const QVariantMap& metadata,
                                           const AttributionSet& attributions)
{
    // A copy, so that the caller's set stays as it was. Without a builder the default style is
    // used and the set has no effect.
    AttributionSet withBlockType = attributions;
    if (const std::optional<Attribution> blockType = blockTypeOf(metadata))
        withBlockType.insert(*blockType);
    return builder ? builder(withBlockType) : TextRunStyle();
}

void TextComponent::setConfig(TextComponentConfig config)
{
    m_config = std::move(config);
    apply();
}

void TextComponent::apply()
{
    if (m_config.textSpan) {
        m_text->setTextSpan(*m_config.textSpan);
    } else {
        const TextStyleBuilder& builder = m_config.styleBuilder;
        const QVariantMap& metadata = m_config.metadata;
        m_text->setTextSpan(m_config.text.computeTextSpan(
            [&](const AttributionSet& attributions) { return blockTypeStyle(builder, metadata, attributions); }));
    }
    // From here on, an absent value sets the default instead of keeping the earlier setting; a
    // collapsed selection at -1 stands for no selection.
    m_text->setTextAlignment(m_config.textAlignment.value_or(Qt::AlignLeft));
    m_text->setTextDirection(m_config.textDirection.value_or(Qt::LeftToRight));
    m_text->setTextSelection(m_config.textSelection.value_or(TextNodeSelection::collapsed(-1)));
    m_text->setSelectionDecoration(TextSelectionDecoration{m_config.selectionColor});
    m_text->setCaretFactory(TextCaretFactory{m_config.caretColor, 1.2, 0});
    m_text->setShowCaret(m_config.showCaret);
    // `m_width` is -1 until the first `layoutToWidth()`, so a new component waits for its width.
    // Later, a change that cost the text its layout is followed by a new layout at the same width.
    if (m_width >= 0 && !m_text->isLaidOut()) {
        m_text->layoutToWidth(m_width);
        fitBounds();
    }
}

void TextComponent::fitBounds()
{
    QSizeF bounds = m_text->size();
    // With bounds of 300 x 80, a text that is now 300 x 60 keeps the 80 and returns below; at a
    // new width of 280 the bounds become exactly the text's size.
    if (bounds.width() == m_bounds.width())
        bounds.setHeight(qMax(bounds.height(), m_bounds.height()));
    if (bounds == m_bounds)
        return;
    // Must run before `m_bounds` changes, because the scene still needs the old `boundingRect()`
    // at this point.
    prepareGeometryChange();
    m_bounds = bounds;
}

void TextComponent::layoutToWidth(double width)
{
    m_width = width;
    m_text->layoutToWidth(width);
    fitBounds();
}

QSizeF TextComponent::size() const { return m_text->size(); }

const TextNodePosition& TextComponent::requireTextPosition(const NodePosition& position) const
{
    if (!position.isText())
        throw DocumentException(QStringLiteral("Expected nodePosition of type TextPosition but received: ")
                                + position.toString());
    return *position.asText();
}

NodePosition TextComponent::getBeginningPosition() const { return TextNodePosition(0); }

NodePosition TextComponent::getEndPosition() const { return TextNodePosition(int(plainText().size())); }

std::optional<NodePosition> TextComponent::movePositionLeft(const NodePosition& position,
                                                            const MovementModifiers& modifiers) const
{
    const TextNodePosition* text = position.asText();
    const QString& plain = plainText();
    const int length = int(plain.size());
    if (!text || text->offset <= 0 || text->offset > length)
        return std::nullopt;
    if (modifiers.contains(MovementModifier::line()))
        return NodePosition(
            TextNodePosition(m_text->getPositionAtStartOfLine(TextNodePosition(text->offset)).offset));
    if (modifiers.contains(MovementModifier::word())) {
        // Starting one to the left guarantees progress even from just after a space. In "foo bar",
        // 7 goes to 4 and 4 goes to 0; with two spaces between the words, a move from the start of
        // "bar" passes only one of them.
        int n = text->offset - 1;
        while (n > 0 && !isSpace(plain, n - 1))
            --n;
        return NodePosition(TextNodePosition(snapToCharacterBoundary(plain, n, false)));
    }
    return NodePosition(TextNodePosition(getCharacterStartBounds(plain, text->offset)));
}

std::optional<NodePosition> TextComponent::movePositionRight(const NodePosition& position,
                                                             const MovementModifiers& modifiers) const
{
    const TextNodePosition* text = position.asText();
    const QString& plain = plainText();
    const int length = int(plain.size());
    if (!text || text->offset < 0 || text->offset >= length)
        return std::nullopt;
    if (modifiers.contains(MovementModifier::line())) {
        const TextNodePosition end = m_text->getPositionAtEndOfLine(TextNodePosition(text->offset));
        // An end that is neither the text's end nor a line break belongs to a soft wrap, where the
        // same offset also starts the next line. If "hello world" wraps at 6, stepping back to 5
        // keeps the caret on the first line; an end that sits at a line break is kept as it is.
        if (end.offset >= 0 && end.offset < length && plain.at(end.offset) != QLatin1Char('\n'))
            return NodePosition(TextNodePosition(snapToCharacterBoundary(plain, end.offset - 1, false)));
        return NodePosition(end);
    }
    if (modifiers.contains(MovementModifier::word())) {
        // The mirror of the word move to the left, except that it stops before a space: in "foo
        // bar", 0 goes to 3 and 3 goes to 7.
        int i = text->offset + 1;
        while (i < length && !isSpace(plain, i))
            ++i;
        return NodePosition(TextNodePosition(snapToCharacterBoundary(plain, i, true)));
    }
    return NodePosition(TextNodePosition(getCharacterEndBounds(plain, text->offset)));
}

std::optional<NodePosition> TextComponent::movePositionUp(const NodePosition& position) const
{
    const TextNodePosition* text = position.asText();
    // Offsets outside the text are refused here; `getPositionOneLineUp()` passes them on to the
    // layout unchecked.
    if (!text || text->offset < 0 || text->offset > plainText().size())
        return std::nullopt;
    if (const auto up = m_text->getPositionOneLineUp(*text))
        return NodePosition(*up);
    return std::nullopt;
}

std::optional<NodePosition> TextComponent::movePositionDown(const NodePosition& position) const
{
    const TextNodePosition* text = position.asText();
    if (!text || text->offset < 0 || text->offset > plainText().size())
        return std::nullopt;
    if (const auto down = m_text->getPositionOneLineDown(*text))
        return NodePosition(*down);
    return std::nullopt;
}

std::optional<NodePosition> TextComponent::getPositionAtOffset(const QPointF& localOffset) const
{
    return NodePosition(m_text->getPositionAtOffset(localOffset));
}

std::optional<QPointF> TextComponent::getOffsetForPosition(const NodePosition& position) const
{
    return m_text->getOffsetAtPosition(requireTextPosition(position));
}

std::optional<QRectF> TextComponent::getRectForPosition(const NodePosition& position) const
{
    const TextNodePosition& text = requireTextPosition(position);
    const QPointF offset = m_text->getOffsetAtPosition(text);
    // Zero width: the rectangle marks the caret's place and height, not the box of a character.
    return QRectF(offset, QSizeF(0, m_text->getHeightForCaret(text)));
}

NodePosition TextComponent::getBeginningPositionNearX(double x) const
{
    return m_text->getPositionInFirstLineAtX(x);
}

NodePosition TextComponent::getEndPositionNearX(double x) const { return m_text->getPositionInLastLineAtX(x); }

std::optional<NodePosition> TextComponent::getPositionAtStartOfLine(const NodePosition& position) const
{
    if (const TextNodePosition* text = position.asText())
        return NodePosition(m_text->getPositionAtStartOfLine(*text));
    return std::nullopt;
}

std::optional<NodePosition> TextComponent::getPositionAtEndOfLine(const NodePosition& position) const
{
    if (const TextNodePosition* text = position.asText())
        return NodePosition(m_text->getPositionAtEndOfLine(*text));
    return std::nullopt;
}

std::optional<NodePosition> TextComponent::getPositionOneLineUp(const NodePosition& position) const
{
    if (const TextNodePosition* text = position.asText())
        if (const auto up = m_text->getPositionOneLineUp(*text))
            return NodePosition(*up);
    return std::nullopt;
}

std::optional<NodePosition> TextComponent::getPositionOneLineDown(const NodePosition& position) const
{
    if (const TextNodePosition* text = position.asText())
        if (const auto down = m_text->getPositionOneLineDown(*text))
            return NodePosition(*down);
    return std::nullopt;
}

std::optional<NodeSelection> TextComponent::getWordSelectionAt(const NodePosition& position) const
{
    if (const TextNodePosition* text = position.asText())
        return NodeSelection(m_text->getWordSelectionAt(*text));
    return std::nullopt;
}

// The whole text counts as one contiguous piece, whichever position is asked about.
QString TextComponent::getContiguousTextAt(const NodePosition&) const { return plainText(); }

std::optional<Qt::CursorShape> TextComponent::getDesiredCursorAtOffset(const QPointF& localOffset) const
{
    if (m_text->isTextAtOffset(localOffset))
        return Qt::IBeamCursor;
    return std::nullopt;
}
