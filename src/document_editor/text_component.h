#pragma once

#include "document/attributed_text.h"
#include "document/document_layout.h"
#include "document_editor/block_view.h"
#include "document_editor/caret_selectable_text.h"

#include <QVariantMap>

// What a text component shows.
struct TextComponentConfig {
    AttributedText text;
    // A ready-made span to show instead of the one computed from `text`.
    std::optional<TextSpan> textSpan;
    // None: left.
    std::optional<Qt::Alignment> textAlignment;
    // None: left to right.
    std::optional<Qt::LayoutDirection> textDirection;
    TextStyleBuilder styleBuilder;
    // The node's metadata; its "blockType" styles the whole text.
    QVariantMap metadata;
    // None: no selection.
    std::optional<TextNodeSelection> textSelection;
    QColor selectionColor;
    bool showCaret = false;
    QColor caretColor;
};

// The view of the text of one text block and the `DocumentComponent` of its node: it binds itself
// to the component key it carries. It shows the text through a CaretSelectableText (caret 1.2 wide,
// square) and answers position questions in its own coordinates.
//
// Caret moves step over whole grapheme clusters, and Up and Down use the real line geometry, so
// Down on the last line answers none and the caller moves on to the next block.
class TextComponent : public BlockView, public DocumentComponent {
public:
    TextComponent(ComponentKeyPtr key, TextComponentConfig config, QGraphicsItem* parent = nullptr);
    ~TextComponent() override;

    // Takes a new configuration; the layout is kept when the shown span is unchanged.
    void setConfig(TextComponentConfig config);
    const TextComponentConfig& config() const { return m_config; }
    CaretSelectableText& selectableText() const { return *m_text; }
    const QString& plainText() const { return m_config.text.text(); }

    // The style of one run: the attributions with the block type (from the metadata) added last.
    [[nodiscard]] static TextRunStyle blockTypeStyle(const TextStyleBuilder& builder, const QVariantMap& metadata,
                                                     const AttributionSet& attributions);

    void layoutToWidth(double width) override;
    QSizeF size() const override;
    QRectF boundingRect() const override { return QRectF(QPointF(), m_bounds); }

    // DocumentComponent
    NodePosition getBeginningPosition() const override;
    NodePosition getEndPosition() const override;
    std::optional<NodePosition> movePositionRight(const NodePosition& position,
                                                  const MovementModifiers& modifiers) const override;
    std::optional<NodePosition> movePositionLeft(const NodePosition& position,
                                                 const MovementModifiers& modifiers) const override;
    std::optional<NodePosition> movePositionUp(const NodePosition& position) const override;
    std::optional<NodePosition> movePositionDown(const NodePosition& position) const override;
    std::optional<NodePosition> getPositionAtOffset(const QPointF& localOffset) const override;
    // Throw DocumentException for a position that is not a text position.
    std::optional<QPointF> getOffsetForPosition(const NodePosition& position) const override;
    std::optional<QRectF> getRectForPosition(const NodePosition& position) const override;
    NodePosition getBeginningPositionNearX(double x) const override;
    NodePosition getEndPositionNearX(double x) const override;
    std::optional<NodePosition> getPositionAtStartOfLine(const NodePosition& position) const override;
    std::optional<NodePosition> getPositionAtEndOfLine(const NodePosition& position) const override;
    std::optional<NodePosition> getPositionOneLineUp(const NodePosition& position) const override;
    std::optional<NodePosition> getPositionOneLineDown(const NodePosition& position) const override;
    std::optional<NodeSelection> getWordSelectionAt(const NodePosition& position) const override;
    QString getContiguousTextAt(const NodePosition& position) const override;
    std::optional<Qt::CursorShape> getDesiredCursorAtOffset(const QPointF& localOffset) const override;

private:
    void apply();
    // Takes the text's size as the bounds; the scene is told only when it changed, so a text laid
    // out again at the same size repaints only what it changed. A text that got shorter at the
    // same width keeps the taller bounds: telling the scene would repaint all of the text (the
    // text repaints the lines it left itself). size() is the text's own.
    void fitBounds();
    const TextNodePosition& requireTextPosition(const NodePosition& position) const;

    TextComponentConfig m_config;
    CaretSelectableText* m_text;
    double m_width = -1;
    QSizeF m_bounds;
};
