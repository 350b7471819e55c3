#pragma once

#include "document/node_selection.h"

// The share of the document selection that falls on one node, handed to the node's view.
// `isExtent` (the node holds the caret) is not compared.
struct DocumentNodeSelection {
    QString nodeId;
    NodeSelection nodeSelection;
    bool isExtent = false;

    QString toString() const;

    friend bool operator==(const DocumentNodeSelection& a, const DocumentNodeSelection& b)
    {
        return a.nodeId == b.nodeId && a.nodeSelection == b.nodeSelection;
    }
    friend bool operator!=(const DocumentNodeSelection& a, const DocumentNodeSelection& b) { return !(a == b); }
};

size_t qHash(const DocumentNodeSelection& selection, size_t seed = 0) noexcept;
