/*
 * Models a rule with no data beyond its id, so class and id alone decide equality, and its binary
 * content is a fixed marker.
 */
#pragma once

#include "document/block_node.h"

// A horizontal rule ("---").
class HorizontalRuleNode : public BlockNode {
public:
    explicit HorizontalRuleNode(QString id) : BlockNode(std::move(id)) {}

    QString typeName() const override { return QStringLiteral("HorizontalRuleNode"); }
    bool equals(const DocumentNode& other) const override { return sameClassAndId(other); }
    size_t hashCode() const override { return qHash(id()); }

protected:
    QString binaryContent() const override { return QStringLiteral("---"); }
};
