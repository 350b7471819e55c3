#pragma once

#include "document/attribution_set.h"
#include "document/document_position.h"
#include "document/editor_command.h"

#include <optional>

// Inserts text into a text node. The inserted characters carry exactly `attributions`; the text
// goes to `insertOffset` when given, else to the offset of `documentPosition`. A block node or
// an unknown node is logged and left alone.
class InsertTextCommand : public EditorCommand {
public:
    InsertTextCommand(DocumentPosition documentPosition, QString textToInsert, AttributionSet attributions,
                      std::optional<int> insertOffset = std::nullopt);

    const DocumentPosition& documentPosition() const { return m_documentPosition; }
    const std::optional<int>& insertOffset() const { return m_insertOffset; }
    const QString& textToInsert() const { return m_textToInsert; }
    const AttributionSet& attributions() const { return m_attributions; }

    void execute(MutableDocument& document, DocumentEditorTransaction& transaction) override;

private:
    DocumentPosition m_documentPosition;
    QString m_textToInsert;
    AttributionSet m_attributions;
    std::optional<int> m_insertOffset;
};
