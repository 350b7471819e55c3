/*
 * Builds the editor pane's widgets and wires them to the workspace, so that what the editor asks
 * of its window (toasts, confirm dialogs, clipboard, opening notes) is answered through the
 * WorkspaceContext. The toolbar gets these services from a host object, the note screen from
 * callbacks set on its state once the screen exists. Both keep only a reference or plain pointer
 * to the context, which must therefore outlive the widgets built here.
 */
#include "workspace/editor_views.h"

#include "editor/screen/d_editor.h"
#include "editor/page/editor_machine.h"
#include "editor/screen/s_editor.h"
#include "editor/screen/s_editor_state.h"
#include "editor/toolbars/tool_bar.h"
#include "editor/toolbars/tool_bar_host.h"
#include "editor/toolbars/tool_panel_pad.h"
#include "store/entity.h"
#include "store/note_machine.h"
#include "workspace/note_opener.h"
#include "workspace/relation_board.h"
#include "workspace/tag_dialog.h"
#include "workspace/render_list_panel.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_ui.h"

#include <QPointer>

namespace {

::ToastKind toastKindOf(PageToastKind kind)
{
    // With no default branch, a compiler that checks enum switches can report a kind added later.
    // A warning leaves the switch and takes the return below, as would a value outside the enum.
    switch (kind) {
    case PageToastKind::success:
        return ::ToastKind::Success;
    case PageToastKind::error:
        return ::ToastKind::Error;
    case PageToastKind::warning:
        break;
    }
    return ::ToastKind::Warning;
}

// The toolbar's window services: the workspace's toasts, confirm dialog, clipboard and note
// opener.
class WorkspaceToolBarHost : public ToolBarHost
{
public:
    explicit WorkspaceToolBarHost(WorkspaceContext &context)
        : ToolBarHost(context.editor(), context.notes())
        , m_context(context)
    {
    }

    void toast(QWidget *anchor, const QString &text, ToastKind kind, int ms) override
    {
        // Unqualified, ToastKind is looked up in this class and its base first; `::ToastKind` is
        // the one the workspace's toast takes, hence the mapping. Whatever is neither success nor
        // error is shown as a warning.
        m_context.ui().toast(anchor, text,
                             kind == ToastKind::Success ? ::ToastKind::Success
                                 : kind == ToastKind::Error ? ::ToastKind::Error
                                                            : ::ToastKind::Warning,
                             ms);
    }
    void confirm(QWidget *anchor, const QString &title, const QString &message,
                 std::function<void()> onConfirm) override
    {
        m_context.ui().confirm(anchor, title, message, std::move(onConfirm));
    }
    void setClipboardText(const QString &text) override { m_context.ui().setClipboardText(text); }
    void afterDelay(std::function<void()> work) override { m_context.opener().afterDelay(std::move(work)); }
    void openCurrentNote() override { m_context.opener().rebuildEditor(); }
    void updateRelation() override
    {
        // The hook is optional: while it is unset the request is dropped silently.
        if (m_context.updateRelation)
            m_context.updateRelation();
    }

private:
    WorkspaceContext &m_context;
};

} // namespace

EditorViews::~EditorViews() = default;

QWidget *EditorViews::createToolBar(WorkspaceContext &context, const Entity &note, bool narrow, bool portrait,
                                    QWidget *parent)
{
    // Each toolbar gets a host of its own. Only the note's id is handed over, not the entity, and
    // EditorPaneBar can later point the same bar at another note with setNoteId() instead of
    // building a new one.
    return new ToolBar(std::make_shared<WorkspaceToolBarHost>(context), note.id, narrow, portrait, parent);
}

QWidget *EditorViews::createToolPanelPad(WorkspaceContext &context, bool portrait, bool narrow, QWidget *parent)
{
    // "Swipe left for more" at the top of the window, 100 below its top edge.
    return new ToolPanelPad(
        context.editor(), portrait, narrow,
        [&context, parent](const QString &text) {
            // The anchor is looked up when the toast is shown, not when the pad is built, so one
            // set later is still used; without one the toast hangs on `parent`.
            context.ui().toast(context.toastAnchor ? context.toastAnchor.data() : parent, text, ::ToastKind::Success,
                               2000);
        },
        parent);
}

QWidget *EditorViews::createEditorHost(WorkspaceContext &context, QWidget *parent)
{
    // The PDF background's pages under the layers of a note that has one.
    context.editor().setPageTileLayerFactory([](EditorMachine &editor, const Entity &note) -> QGraphicsItem * {
        // The factory captures nothing and so does not depend on this host's lifetime. A note with
        // an empty background path gets no layer at all.
        if (note.bgFilePath.isEmpty())
            return nullptr;
        return new RenderListPanel(editor, RenderListPanel::hasTopBandFor(note.version), true);
    });
    auto *host = new DEditor(context.editor(), context.notes(), parent);
    SEditorState &state = host->screen().state();
    // The callbacks below may be copied and kept, so they hold the host through a QPointer: once
    // the host is destroyed they see null, not a dangling pointer.
    QPointer<QWidget> anchor(host);
    WorkspaceContext *workspace = &context;
    state.toast = [workspace, anchor](const QString &text, PageToastKind kind) {
        workspace->ui().toast(anchor, text, toastKindOf(kind), 3000);
    };
    // A note link opens the note like a tap on its row.
    state.openNote = [workspace](const QString &id) {
        // The id comes from the note's content and may name a note the store does not have; such a
        // link does nothing.
        if (workspace->notes().getEntityById(id))
            workspace->opener().open(id, NoteOpener::Options());
    };
    // Reads the main page at each call, so the editor sees the page of that moment, not the one at
    // creation.
    state.currentRoute = [workspace] { return workspace->notes().mainPage; };
    state.pushRoute = [workspace](const QString &name) { return workspace->ui().pushNamed(name); };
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
    // The board covers its parent, so it must be a child of the host, which also deletes it. Its
    // third argument is true only when the context is neither pad nor phone.
    board->coverParentInRelationMode();
    return host;
}
