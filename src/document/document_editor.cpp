#include "document/document_editor.h"

#include <QUuid>

void DocumentEditor::executeCommand(EditorCommand& command)
{
    DocumentEditorTransaction transaction(*m_document);
    command.execute(*m_document, transaction);
}

void DocumentEditor::executeCommand(const std::shared_ptr<EditorCommand>& command)
{
    if (command)
        executeCommand(*command);
}

QString DocumentEditor::createNodeId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}
