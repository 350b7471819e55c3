#pragma once

#include "document/document_editor_transaction.h"
#include "document/editor_command.h"
#include "document/mutable_document.h"

#include <functional>
#include <memory>

// Runs editing commands against one document. Keeps no history: undo belongs to the note editor.
class DocumentEditor {
public:
    explicit DocumentEditor(std::shared_ptr<MutableDocument> document) : m_document(std::move(document)) {}

    MutableDocument& document() const { return *m_document; }
    const std::shared_ptr<MutableDocument>& documentPtr() const { return m_document; }

    // Makes a new transaction over the document and runs the command once. Whatever the command
    // throws passes through.
    void executeCommand(EditorCommand& command);
    void executeCommand(EditorCommand&& command) { executeCommand(command); }
    void executeCommand(const std::shared_ptr<EditorCommand>& command);

    // A new random version-4 UUID in its 36-character form; every node id comes from here.
    static QString createNodeId();

    // Asked before every command; a command it answers true for is not run (the document is
    // read-only for now).
    void setRefusal(std::function<bool()> refuses) { m_refuses = std::move(refuses); }

private:
    std::shared_ptr<MutableDocument> m_document;
    std::function<bool()> m_refuses;
};
