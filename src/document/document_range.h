#pragma once

#include "document/document_position.h"

// Two positions ordered by their nodes' place in the document (see
// MutableDocument::getRangeBetween).
struct DocumentRange {
    DocumentPosition start;
    DocumentPosition end;

    // "[DocumentRange] - from: (...), to: (...)"
    QString toString() const;

    friend bool operator==(const DocumentRange& a, const DocumentRange& b) { return a.start == b.start && a.end == b.end; }
    friend bool operator!=(const DocumentRange& a, const DocumentRange& b) { return !(a == b); }
};

size_t qHash(const DocumentRange& range, size_t seed = 0) noexcept;
