#pragma once

#include "document/document_selection.h"
#include "document/editor_command.h"

// Removes from the selected characters of every text node each attribution found anywhere in
// them (the ranges of ToggleTextAttributionsCommand). A text that changed notifies, like every
// other edit, so the change reaches the document's change callback and the autosave.
class ClearTextAttributionsCommand : public EditorCommand {
public:
    explicit ClearTextAttributionsCommand(DocumentSelection documentSelection);

    const DocumentSelection& documentSelection() const { return m_documentSelection; }

    void execute(MutableDocument& document, DocumentEditorTransaction& transaction) override;

private:
    DocumentSelection m_documentSelection;
};
