// Tools of the note page, run by their id from the tool catalogue (panels, menus, the request
// pass). The clipboard tools are the basic set; the tool dispatch of the note editor extends it
// here.

#include "editor/s_editor_state.h"

#include "document/edit_context.h"
#include "document_editor/document_keyboard_actions.h"
#include "editor/editor_machine.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTools, "kavenda.editor.tools")

void SEditorState::handleTool(const QString &type)
{
    EditContext *context = m_editor.editContext();
    if (!context)
        return;
    if (type == QLatin1String("copy"))
        copyWhenCmdCIsPressed(*context);
    else if (type == QLatin1String("cut"))
        cutWhenCmdXIsPressed(*context);
    else if (type == QLatin1String("paste"))
        pasteWhenCmdVIsPressed(*context);
    else if (type == QLatin1String("selectAll"))
        selectAllWhenCmdAIsPressed(*context);
    else if (type == QLatin1String("bold"))
        cmdBToToggleBold(*context);
    else if (type == QLatin1String("italics"))
        cmdIToToggleItalics(*context);
    else if (type == QLatin1String("underline"))
        cmdIToToggleUnderLine(*context);
    else
        qCDebug(lcTools) << "tool not available yet:" << type;
}

void SEditorState::insertDroppedFiles(const QStringList &paths)
{
    qCDebug(lcTools) << "dropped files are not inserted yet:" << paths.size();
}
