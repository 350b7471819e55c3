#pragma once

#include "document/document_composer.h"
#include "document/editor_command.h"

#include <memory>

// Pastes plain text at a position: the text is cut at every "\n\n" into parts; the first part goes
// into the text node at the position (a paragraph is split there first when more parts follow and
// the position is inside its text), every further part becomes a new plain paragraph after that
// node, and the caret ends after the last pasted part. Pasting several parts inside a list item
// or code block (not at its end) throws "Can't handle pasting text within node of type: ...".
class PasteEditorCommand : public EditorCommand {
public:
    PasteEditorCommand(QString content, DocumentPosition pastePosition, std::shared_ptr<DocumentComposer> composer);
    void execute(MutableDocument& document, DocumentEditorTransaction& transaction) override;

private:
    QString m_content;
    DocumentPosition m_pastePosition;
    std::shared_ptr<DocumentComposer> m_composer;
};
