// Tools of the note page, run by their id from the tool catalogue (panels, menus, the request
// pass). The clipboard tools are the basic set; the tool dispatch of the note editor extends it
// here.

#include "editor/s_editor_state.h"

#include "document/edit_context.h"
#include "editor/note_page_actions.h"
#include "editor/editor_machine.h"

#include <QFileInfo>


void SEditorState::handleTool(const QString &type)
{
    if (!m_editor.editContext())
        return;
    m_actions->handleTool(type);
}

void SEditorState::insertDroppedFiles(const QStringList &paths)
{
    // Pictures become image blocks, every other file a file block, each after the last; a file
    // that cannot be stored gets a toast from the insertion and adds nothing.
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (!info.isFile())
            continue;
        if (NotePageActions::isImageExtension(info.suffix())) {
            const QString reference = m_actions->saveNewImage(path);
            if (!reference.isEmpty())
                m_actions->insertImg(QStringLiteral("{FILE}/") + reference);
        } else {
            (void)m_actions->saveInsertFile(path, info.size(), info.fileName(), info.suffix());
        }
    }
}
