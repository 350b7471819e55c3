#pragma once

#include "document/document_position.h"

#include <optional>

class MutableDocument;

// A selection: `base` where it started, `extent` where it ends (the caret), in either document
// order. Collapsed (a caret) when both are equal.
struct DocumentSelection {
    DocumentPosition base;
    DocumentPosition extent;

    DocumentSelection() = default;
    DocumentSelection(DocumentPosition base, DocumentPosition extent)
        : base(std::move(base)), extent(std::move(extent))
    {
    }
    static DocumentSelection collapsed(const DocumentPosition& position) { return {position, position}; }

    bool isCollapsed() const { return base == extent; }
    // Each given end replaces the old one.
    [[nodiscard]] DocumentSelection copyWith(const std::optional<DocumentPosition>& newBase = std::nullopt,
                                             const std::optional<DocumentPosition>& newExtent = std::nullopt) const
    {
        return {newBase ? *newBase : base, newExtent ? *newExtent : extent};
    }

    // A caret at the downstream / upstream end. Both end nodes must be in the document (else
    // DocumentException "No such position in document: ...").
    [[nodiscard]] DocumentSelection collapseDownstream(const MutableDocument& document) const;
    [[nodiscard]] DocumentSelection collapseUpstream(const MutableDocument& document) const;

    QString toString() const;

    friend bool operator==(const DocumentSelection& a, const DocumentSelection& b)
    {
        return a.base == b.base && a.extent == b.extent;
    }
    friend bool operator!=(const DocumentSelection& a, const DocumentSelection& b) { return !(a == b); }
};

size_t qHash(const DocumentSelection& selection, size_t seed = 0) noexcept;
