#pragma once

#include "document/document_composer.h"
#include "document/editor_command.h"
#include "document/mutable_document.h"

#include <memory>

// Pastes plain text at a position: the text is cut at every "\n\n" into parts; the first part goes
// into the text node at the position (a paragraph is split there first when more parts follow and
// the position is inside its text), every further part becomes a new plain paragraph after that
// node, and the caret ends after the last pasted part. Pasting several parts inside a list item
// or code block (not at its end) throws "Can't handle pasting text within node of type: ...".
class PasteEditorCommand : public EditorCommand {
public:
    PasteEditorCommand(QString content, DocumentPosition pastePosition, std::shared_ptr<DocumentComposer> composer);
    // The same paste with its parts made already (by blocksOf), one paragraph each.
    PasteEditorCommand(NodeList blocks, DocumentPosition pastePosition, std::shared_ptr<DocumentComposer> composer);
    void execute(MutableDocument& document, DocumentEditorTransaction& transaction) override;

    // One plain paragraph, with a new id, for each part of `content` between "\n\n". Plain data
    // work: a long paste makes them on a worker thread.
    static NodeList blocksOf(const QString& content);

private:
    NodeList m_blocks;
    DocumentPosition m_pastePosition;
    std::shared_ptr<DocumentComposer> m_composer;
};
