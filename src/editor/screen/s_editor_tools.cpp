// Tools of the note page, run by their id from the tool catalogue (panels, menus, the request
// pass). The clipboard tools are the basic set; the tool dispatch of the note editor extends it
// here.

#include "editor/screen/s_editor_state.h"

#include "document/edit_context.h"
#include "editor/keys/note_page_actions.h"
#include "editor/page/editor_machine.h"

#include "l10n/s.h"

#include <QFileInfo>
#include <QRegularExpression>


void SEditorState::handleTool(const QString &type)
{
    if (!m_editor.editContext())
        return;
    m_actions->handleTool(type);
}

void SEditorState::insertDroppedFiles(const QStringList &paths)
{
    // Dropped files go to the end of the note, whatever has the focus (the title, or no block at
    // all): pictures and videos become image blocks, every other file a file block, each after
    // the last. A file that cannot be stored gets a toast and adds nothing.
    static const QRegularExpression media(
        QStringLiteral("\\.(jpg|jpeg|png|bmp|webp|gif|tif|tiff|apng|mp4|wmv|asf|asx|rm|rmvb|3gp|mov|avi|m4v|mkv|flv)"));
    if (paths.isEmpty())
        return;
    m_editor.switchMode(QStringLiteral("TEXT"));
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (!info.isFile())
            continue;
        if (media.match(path.toLower()).hasMatch()) {
            const QString reference = m_actions->saveNewImage(path);
            if (reference.isEmpty()) {
                if (toast)
                    toast(S::currentOrEnglish().openFileError(), PageToastKind::error);
                continue;
            }
            m_actions->insertImg(QStringLiteral("{FILE}/") + reference, true);
        } else {
            const QString name = info.fileName();
            const int firstDot = int(name.indexOf(QLatin1Char('.')));
            const int lastDot = int(name.lastIndexOf(QLatin1Char('.')));
            (void)m_actions->saveInsertFile(path, info.size(), firstDot < 0 ? name : name.left(firstDot),
                                            lastDot < 0 ? QString() : name.mid(lastDot + 1), true);
        }
    }
}
