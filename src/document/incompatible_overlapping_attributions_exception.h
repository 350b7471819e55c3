#pragma once

#include "document/attribution.h"
#include "document/document_exception.h"

// Raised when an attribution is added over a range where an attribution with the same id lies
// that cannot merge with it (two links to different addresses). The spans are left unchanged.
class IncompatibleOverlappingAttributionsException : public DocumentException {
public:
    IncompatibleOverlappingAttributionsException(Attribution existingAttribution, Attribution newAttribution,
                                                 int conflictStart);

    const Attribution& existingAttribution() const { return m_existing; }
    const Attribution& newAttribution() const { return m_new; }
    int conflictStart() const { return m_conflictStart; }

private:
    Attribution m_existing;
    Attribution m_new;
    int m_conflictStart;
};
