#pragma once

#include "document/node_position.h"

// A place in the document: a node id plus a position inside that node.
struct DocumentPosition {
    QString nodeId;
    NodePosition nodePosition;

    DocumentPosition() = default;
    DocumentPosition(QString nodeId, NodePosition nodePosition)
        : nodeId(std::move(nodeId)), nodePosition(std::move(nodePosition))
    {
    }

    // The same node with another node position.
    [[nodiscard]] DocumentPosition copyWith(const NodePosition& position) const { return {nodeId, position}; }

    // "[DocumentPosition] - node: \"id\", position: (...)"
    QString toString() const;

    friend bool operator==(const DocumentPosition& a, const DocumentPosition& b)
    {
        return a.nodeId == b.nodeId && a.nodePosition == b.nodePosition;
    }
    friend bool operator!=(const DocumentPosition& a, const DocumentPosition& b) { return !(a == b); }
};

size_t qHash(const DocumentPosition& position, size_t seed = 0) noexcept;
