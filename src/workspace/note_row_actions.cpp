/*
 * Turns a choice from a row's menu, a swipe or the recycle-bin entry into calls on NoteMachine and
 * then brings the editor or the list in line. The strings handed out by menuValues and
 * swipeActions are the ones runMenuAction and runSwipeAction compare, so each pair must change
 * together. Restoring and deleting from the menu wait in NoteOpener::afterDelay and end in
 * rebuildEditor, while the phone's counterparts change the store without that delay and call
 * refresh. No note state is kept here: whether a note is recycled is looked up on each call.
 */
#include "workspace/note_row_actions.h"

#include "editor/page/editor_machine.h"
#include "l10n/s.h"
#include "store/note_machine.h"
#include "workspace/note_opener.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_layout.h"
#include "workspace/workspace_ui.h"


NoteRowActions::NoteRowActions(WorkspaceContext &context, QObject *parent)
    : QObject(parent)
    , m_context(context)
{
}

bool NoteRowActions::isRecycled(const QString &id) const
{
    return m_context.notes().recycleList.contains(id);
}

QStringList NoteRowActions::menuValues(const QString &id) const
{
    if (isRecycled(id))
        return {QStringLiteral("recycle"), QStringLiteral("delete")};
    return {QStringLiteral("new"), QStringLiteral("delete"), QStringLiteral("copy"),
            QStringLiteral("link")};
}

// With `recycled` set, any value but "recycle" gets the label for permanent deletion; without it,
// any value not compared below gets the copy-link label.
QString NoteRowActions::menuLabel(const QString &value, bool recycled)
{
    const S &s = S::current();
    if (recycled)
        return value == QLatin1String("recycle") ? s.restore() : s.deletePermanently();
    if (value == QLatin1String("new"))
        return s.subNote();
    if (value == QLatin1String("delete"))
        return s.delete_();
    if (value == QLatin1String("copy"))
        return s.copyAndNew();
    return s.copyLink();
}

void NoteRowActions::runMenuAction(const QString &value, const QString &id, const QString &title,
                                   QWidget *anchor)
{
    // The value "delete" stands for deleteForever on a recycled note and for deleteNote on a live
    // one, so the note's state is looked up again at the moment of the choice.
    if (isRecycled(id)) {
        if (value == QLatin1String("recycle"))
            restore(id);
        else if (value == QLatin1String("delete"))
            deleteForever(id);
        return;
    }
    if (value == QLatin1String("new"))
        subNote(id);
    else if (value == QLatin1String("delete"))
        deleteNote(id, anchor);
    else if (value == QLatin1String("copy"))
        copyNote(id);
    else if (value == QLatin1String("link"))
        copyLink(title, id, anchor);
}

void NoteRowActions::subNote(const QString &id)
{
    WorkspaceContext &context = m_context;
    // The work runs later, so it holds its own copy of the id and a reference to the context,
    // which must outlive the delay. The store changes first because rebuildEditor shows whatever
    // note is current by then.
    context.opener().afterDelay([&context, id] {
        context.notes().addEntity(0, id);
        context.opener().rebuildEditor();
    });
}

namespace {
// The note from the note map, or read from its file; none when neither has it.
std::shared_ptr<Entity> noteToDelete(NoteMachine &notes, const QString &id)
{
    if (std::shared_ptr<Entity> note = notes.getEntityById(id))
        return note;
    return notes.getEntityDetailById(id);
}
} // namespace

void NoteRowActions::deleteNote(const QString &id, QWidget *anchor)
{
    WorkspaceContext &context = m_context;
    // Looked up before afterDelay, so an id without a note returns while the editor still shows
    // its note and no spinner.
    const std::shared_ptr<Entity> note = noteToDelete(context.notes(), id);
    if (!note)
        return;
    if (note->children.isEmpty()) {
        context.opener().afterDelay([&context, id] {
            context.notes().deleteEntity(id);
            context.opener().rebuildEditor();
        });
        return;
    }
    const S &s = S::current();
    // The delay starts inside the callback, so the editor keeps showing its note while the
    // question is open.
    context.ui().confirm(anchor, s.deleteConfirm(), s.confirmTip(), [&context, id] {
        context.opener().afterDelay([&context, id] {
            context.notes().deleteEntity(id, true);
            context.opener().rebuildEditor();
        });
    });
}

void NoteRowActions::copyNote(const QString &id)
{
    NoteMachine &notes = m_context.notes();
    // Without a copy neither the editor nor the list is touched. Otherwise the editor gets the
    // copy directly through reInit, with no switch delay.
    if (const std::shared_ptr<Entity> copy = notes.copyEntity(id)) {
        m_context.editor().reInit(copy);
        notes.refresh();
    }
}

void NoteRowActions::copyLink(const QString &title, const QString &id, QWidget *anchor)
{
    m_context.ui().setClipboardText(noteLinkText(title, id));
    m_context.ui().toast(anchor, S::current().copyTip(), ToastKind::Success, 3000);
}

void NoteRowActions::restore(const QString &id)
{
    WorkspaceContext &context = m_context;
    context.opener().afterDelay([&context, id] {
        // Checked when the delay is over, as the note may have left the map since the tap. The
        // editor is rebuilt in either case because afterDelay has already put its spinner up.
        if (context.notes().getEntityById(id))
            context.notes().recycleEntity(id);
        context.opener().rebuildEditor();
    });
}

void NoteRowActions::deleteForever(const QString &id)
{
    WorkspaceContext &context = m_context;
    context.opener().afterDelay([&context, id] {
        context.notes().deleteEntityForever(id);
        context.opener().rebuildEditor();
    });
}

QList<NoteRowActions::SwipeAction> NoteRowActions::swipeActions(const QString &id) const
{
    const S &s = S::current();
    // The last number is the share of the action area: 1 and 2 give restoring one third and
    // permanent deletion two thirds, while the three actions of a live note get a third each.
    if (isRecycled(id))
        return {{QStringLiteral("recycle"), s.restore(), false, false, 1},
                {QStringLiteral("deleteForever"), s.deletePermanently(), true, false, 2}};
    // A favourite gets the cancel label and a filled heart, but the value stays "fav" because
    // toggleFav serves both directions.
    const bool fav = m_context.notes().favList.contains(id);
    return {{QStringLiteral("fav"), fav ? s.cancel() : s.fav(), false, fav, 1},
            {QStringLiteral("new"), s.subNote(), false, false, 1},
            {QStringLiteral("delete"), s.delete_(), true, false, 1}};
}

// The value alone decides here, with no look at the recycle bin as in runMenuAction. Permanent
// deletion therefore needs its own value, "deleteForever", and an unknown value does nothing.
void NoteRowActions::runSwipeAction(const QString &value, const QString &id, QWidget *anchor)
{
    if (value == QLatin1String("fav"))
        phoneToggleFav(id);
    else if (value == QLatin1String("new"))
        phoneSubNote(id);
    else if (value == QLatin1String("delete"))
        phoneDelete(id, anchor);
    else if (value == QLatin1String("recycle"))
        phoneRestore(id);
    else if (value == QLatin1String("deleteForever"))
        phoneDeleteForever(id);
}

void NoteRowActions::phoneToggleFav(const QString &id)
{
    m_context.notes().toggleFav(id);
}

void NoteRowActions::phoneSubNote(const QString &id)
{
    WorkspaceContext &context = m_context;
    // The note page opens at once and shows the spinner until the note exists.
    context.editor().setIsInit();
    context.ui().pushNamed(QStringLiteral("/note"));
    context.opener().afterDelay([&context, id] {
        context.notes().addEntity(0, id);
        context.opener().rebuildEditor();
    });
}

void NoteRowActions::phoneDelete(const QString &id, QWidget *anchor)
{
    WorkspaceContext &context = m_context;
    const std::shared_ptr<Entity> note = noteToDelete(context.notes(), id);
    if (!note)
        return;
    // Unlike deleteNote, this changes the store at once and refreshes it, without spinner, delay
    // or editor rebuild.
    if (note->children.isEmpty()) {
        context.notes().deleteEntity(id);
        context.notes().refresh();
        return;
    }
    const S &s = S::current();
    context.ui().confirm(anchor, s.deleteConfirm(), s.confirmTip(), [&context, id] {
        context.notes().deleteEntity(id, true);
        context.notes().refresh();
    });
}

void NoteRowActions::phoneRestore(const QString &id)
{
    // An id that is not in the note map skips the restore, but the refresh still follows.
    if (m_context.notes().getEntityById(id))
        m_context.notes().recycleEntity(id);
    m_context.notes().refresh();
}

void NoteRowActions::phoneDeleteForever(const QString &id)
{
    m_context.notes().deleteEntityForever(id);
    m_context.notes().refresh();
}

void NoteRowActions::openRecycleBin(const std::function<void()> &closeDrawer)
{
    NoteMachine &notes = m_context.notes();
    notes.setCurFoldType(QStringLiteral("RECYCLE"));
    // A phone only closes its drawer. The other layouts also ask for bar 2, since the tablet and
    // desktop views keep the note list open while `bar` is above 1.
    if (m_context.isPhone()) {
        if (closeDrawer)
            closeDrawer();
    } else {
        if (m_context.isPad() && closeDrawer)
            closeDrawer();
        notes.switchBar(2);
    }
    // The three values turn off the server check, the search hand-over and the push of the note
    // page; the other options keep their defaults. With an empty bin the editor is left as it is.
    if (!notes.recycleList.isEmpty())
        m_context.opener().open(notes.recycleList.first(), NoteOpener::Options{false, false, false});
}

void NoteRowActions::emptyRecycleBin(QWidget *anchor)
{
    WorkspaceContext &context = m_context;
    const S &s = S::current();
    context.ui().confirm(anchor, s.deleteConfirm(), s.confirmTip1(), [&context] {
        NoteMachine &notes = context.notes();
        notes.clearRecycle();
        notes.setCurFoldType(QStringLiteral("ALL"));
        // The editor keeps its note unless that note was in the bin: then it lets go of it, so
        // its autosave cannot write the deleted note back.
        const QString held = context.editor().noteId();
        // The editor's note and the store's current note are tested separately because they can
        // differ. If the editor holds "a" and "a" is gone from the map, it is rebuilt even though
        // the current note "b" still exists.
        if ((!held.isEmpty() && !notes.getEntityById(held))
            || (notes.curEntity && !notes.getEntityById(notes.curEntity->id)))
            context.opener().rebuildEditor();
    });
}

#include "moc_note_row_actions.cpp"
