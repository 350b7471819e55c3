#pragma once

#include "document/document_selection.h"
#include "document/editor_command.h"

// Deletes the content between the selection's base and extent.
//
// In one node: a selected block node is removed; in a text node the characters between the two
// offsets go. Across nodes: the nodes strictly between the ends are removed, the start node
// loses its text from the start position on and the end node its text up to the end position; a
// block node at either end becomes an empty paragraph with the same id; two text ends are joined
// into the start node. Throws DocumentException when an end's node is missing or a position does
// not fit its node.
class DeleteSelectionCommand : public EditorCommand {
public:
    explicit DeleteSelectionCommand(DocumentSelection documentSelection);

    const DocumentSelection& documentSelection() const { return m_documentSelection; }

    void execute(MutableDocument& document, DocumentEditorTransaction& transaction) override;

private:
    DocumentSelection m_documentSelection;
};
