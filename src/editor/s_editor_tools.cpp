// Tools of the note page, run by their id from the tool catalogue (panels, menus, the request
// pass). The clipboard tools are the basic set; the tool dispatch of the note editor extends it
// here.

#include "editor/s_editor_state.h"

#include "document/edit_context.h"
#include "editor/note_page_actions.h"
#include "editor/editor_machine.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTools, "kavenda.editor.tools")

void SEditorState::handleTool(const QString &type)
{
    if (!m_editor.editContext())
        return;
    m_actions->handleTool(type);
}

void SEditorState::insertDroppedFiles(const QStringList &paths)
{
    qCDebug(lcTools) << "dropped files are not inserted yet:" << paths.size();
}
