#pragma once

#include "document/mutable_document.h"
#include "document_editor/text_editing_value.h"

#include <QHash>

// The document between the ends of a selection as the plain text the input method sees: the text
// nodes (paragraphs, list items, code) from the upstream end to the downstream end, joined by
// "\n"; other blocks contribute nothing. Built afresh for every synchronisation.
class DocumentImeSerializer {
public:
    DocumentImeSerializer(const MutableDocument& document, const DocumentSelection& selection);

    const QString& imeText() const { return m_imeText; }
    // The editing value: the text with the constricted selection, no composing range. A selection
    // with no text node at its ends gives "*" with the caret at 1.
    [[nodiscard]] TextEditingValue toTextEditingValue() const;
    // The IME offset of a text position in a serialised node; throws DocumentException otherwise.
    [[nodiscard]] int documentToImePosition(const DocumentPosition& position) const;
    // The document position of an IME offset: the serialised node whose range holds it (a line
    // break between two nodes belongs to the end of the first). None outside the text.
    [[nodiscard]] std::optional<DocumentPosition> imeToDocumentPosition(int offset) const;
    // The selection with both ends moved onto text nodes (base first in document order), or none.
    [[nodiscard]] std::optional<DocumentSelection> constrictToTextSelectionEndCaps(const DocumentSelection& selection) const;
    const NodeList& textNodes() const { return m_textNodes; }

private:
    struct Range {
        int start = 0;
        int end = 0;
    };
    const MutableDocument& m_document;
    DocumentSelection m_selection;
    QString m_imeText;
    NodeList m_textNodes;
    QHash<QString, Range> m_nodeRanges;
};
