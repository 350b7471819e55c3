/*
 * Runs a command through its stored function; an empty function does nothing.
 */
#include "document/editor_command.h"

EditorCommand::~EditorCommand() = default;

void EditorCommandFunction::execute(MutableDocument& document, DocumentEditorTransaction& transaction)
{
    if (m_function)
        m_function(document, transaction);
}
