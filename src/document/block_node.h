#pragma once

#include "document/document_node.h"

// Base of the blocks without text (rule, table, formula, image, file): the one position is the
// included BinaryNodePosition and the one selection the BinarySelection.
class BlockNode : public DocumentNode {
public:
    using DocumentNode::DocumentNode;

    NodePosition beginningPosition() const override { return BinaryNodePosition::included(); }
    NodePosition endPosition() const override { return BinaryNodePosition::included(); }
    // position1, after checking that both are BinaryNodePositions.
    NodePosition selectUpstreamPosition(const NodePosition& position1, const NodePosition& position2) const override;
    NodePosition selectDownstreamPosition(const NodePosition& position1, const NodePosition& position2) const override;
    // The BinarySelection; the arguments are not examined.
    NodeSelection computeSelection(const NodePosition& base, const NodePosition& extent) const override;
    // Checks for a BinarySelection ("<Class> can only copy content from a BinarySelection.") and
    // returns binaryContent().
    QString copyContent(const NodeSelection& selection) const override;

protected:
    virtual QString binaryContent() const = 0;
    // Same class and id.
    bool sameClassAndId(const DocumentNode& other) const;
};
