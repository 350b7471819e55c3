#include "workspace/editor_views.h"

#include "editor/d_editor.h"
#include "editor/s_editor.h"
#include "editor/s_editor_state.h"
#include "store/note_machine.h"
#include "workspace/note_opener.h"
#include "workspace/relation_board.h"
#include "workspace/tag_dialog.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_ui.h"

#include <QPointer>

EditorViews::~EditorViews() = default;

QWidget *EditorViews::createEditorHost(WorkspaceContext &context, QWidget *parent)
{
    auto *host = new DEditor(context.editor(), context.notes(), parent);
    SEditorState &state = host->screen().state();
    QPointer<QWidget> anchor(host);
    WorkspaceContext *workspace = &context;
    state.toast = [workspace, anchor](const QString &text, bool error) {
        workspace->ui().toast(anchor, text, error ? ToastKind::Error : ToastKind::Success, 3000);
    };
    // A note link opens the note like a tap on its row.
    state.openNote = [workspace](const QString &id) {
        if (workspace->notes().getEntityById(id))
            workspace->opener().open(id, NoteOpener::Options());
    };
    state.currentRoute = [workspace] { return workspace->notes().mainPage; };
    // The editor's tag command asks with the workspace's tag dialog, its questions with the
    // workspace's confirm dialog.
    state.dialogs.tag = [anchor](std::function<void(const QString &)> onSubmit, std::function<void()> onCancel) {
        TagDialog::ask(anchor, std::move(onSubmit), std::move(onCancel));
    };
    state.dialogs.confirm = [workspace, anchor](const QString &title, const QString &message,
                                                std::function<void()> onConfirm) {
        workspace->ui().confirm(anchor, title, message, std::move(onConfirm));
    };
    // In the "RELATION" mode the relation graph stands in for the note screen; a tap on a circle
    // opens that note like a tap on its row.
    auto *board = new RelationBoard(context.notes(), context.editor(), !context.isPad() && !context.isPhone(),
                                    [workspace](const QString &id) {
                                        if (workspace->notes().getEntityById(id))
                                            workspace->opener().open(id, NoteOpener::Options());
                                    },
                                    host);
    board->coverParentInRelationMode();
    return host;
}
