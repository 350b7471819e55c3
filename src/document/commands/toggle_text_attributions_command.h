#pragma once

#include "document/attribution_set.h"
#include "document/document_selection.h"
#include "document/editor_command.h"

// Toggles each attribution over the selected characters, node by node: where the attribution
// already covers a node's whole selected range it is removed there, otherwise it is added over
// the whole range. Block nodes are skipped. The node's text notifies after each toggle.
class ToggleTextAttributionsCommand : public EditorCommand {
public:
    ToggleTextAttributionsCommand(DocumentSelection documentSelection, AttributionSet attributions);

    const DocumentSelection& documentSelection() const { return m_documentSelection; }
    const AttributionSet& attributions() const { return m_attributions; }

    void execute(MutableDocument& document, DocumentEditorTransaction& transaction) override;

private:
    DocumentSelection m_documentSelection;
    AttributionSet m_attributions;
};
