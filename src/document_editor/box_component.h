#pragma once

#include "document/document_layout.h"
#include "document_editor/block_view.h"

#include <memory>

// The `DocumentComponent` of a block without text: it shows its child unchanged and answers for
// the block as one unit with the single included binary position (no movement inside it). The
// rule, the placeholder and the special blocks (image, file, formula, table) wrap their content in it.
class BoxComponent : public BlockView, public DocumentComponent {
public:
    BoxComponent(ComponentKeyPtr key, std::unique_ptr<BlockView> child, QGraphicsItem* parent = nullptr);
    ~BoxComponent() override;

    BlockView* child() const { return m_child; }

    void layoutToWidth(double width) override;
    QSizeF size() const override;
    // With a child: the child's size as of the last layout. A child may change its size on its
    // own (a picture that arrives) and then has its block laid out again; the bounds follow only
    // in that layout, after the scene was told, so that its index never keeps the box filed
    // under an area it no longer covers.
    QRectF boundingRect() const override;

    NodePosition getBeginningPosition() const override;
    NodePosition getEndPosition() const override;
    std::optional<NodePosition> movePositionRight(const NodePosition& position,
                                                  const MovementModifiers& modifiers) const override;
    std::optional<NodePosition> movePositionLeft(const NodePosition& position,
                                                 const MovementModifiers& modifiers) const override;
    std::optional<NodePosition> getPositionAtOffset(const QPointF& localOffset) const override;
    // The centre of the box. Throws DocumentException for a position that is not binary.
    std::optional<QPointF> getOffsetForPosition(const NodePosition& position) const override;
    // The whole box. Throws DocumentException for a position that is not binary.
    std::optional<QRectF> getRectForPosition(const NodePosition& position) const override;

private:
    static void requireBinary(const NodePosition& position);

    BlockView* m_child;
    QSizeF m_laidOutSize;
};
