/*
 * Turns taps, menu choices and drops in the note tree into calls on NoteMachine, the note opener
 * and the editor. Handlers that create a note do so after the opener's delay, rebuild the editor,
 * then bring the phone or tablet to the note. Handlers that filter the list set the fold type
 * first and open the first row of searchList afterwards, so that order matters. Where a question
 * is asked, the change sits in the callback that runs on the answer. Deferred callbacks that need
 * this object hold it by QPointer, while the context is captured by reference and must outlive
 * them.
 */
#include "workspace/fold_actions.h"
#include "store/status_reply.h"

#include "editor/page/editor_machine.h"
#include "l10n/s.h"
#include "store/note_machine.h"
#include "workspace/cloud_sync_service.h"
#include "workspace/fold_machine.h"
#include "workspace/fold_rules.h"
#include "workspace/note_opener.h"
#include "workspace/note_row_actions.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_ui.h"

#include <QPointer>
#include <QTimer>

namespace {
using StatusReply::isOk;
} // namespace

FoldActions::FoldActions(WorkspaceContext &context, FoldMachine &fold, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_fold(fold)
{
}

void FoldActions::afterCreate()
{
    if (m_context.isPhone())
        m_context.ui().pushNamed(QStringLiteral("/note"));
    else if (m_context.isPad() && closeDrawer)
        closeDrawer();
}

// Works at once when no search is running; otherwise it waits on NoteMachine::changed, which may
// fire several times before isSearching drops. The connection has `this` as its receiver, so
// pending work is dropped when this object is destroyed.
void FoldActions::whenSearchDone(std::function<void()> work)
{
    NoteMachine &notes = m_context.notes();
    if (!notes.isSearching) {
        work();
        return;
    }
    // The lambda must be able to end its own connection, but connect() returns the handle only
    // after the lambda has been built. Both therefore share this heap slot, filled in by the
    // assignment.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(&notes, &NoteMachine::changed, this, [this, connection, work] {
        if (m_context.notes().isSearching)
            return;
        // Disconnecting comes before the work, because the work may change the notes and emit
        // changed again, which would otherwise run it a second time.
        disconnect(*connection);
        work();
    });
}

// ---- header rows ----

void FoldActions::switchFav()
{
    // The fold type is set before autoSwitch, which opens whatever searchList then holds. Tablet
    // and desktop go to bar 2; a phone only closes its drawer and keeps its bar.
    NoteMachine &notes = m_context.notes();
    notes.setCurFoldType(QStringLiteral("FAVOURITE"));
    if (m_context.isPad()) {
        if (closeDrawer)
            closeDrawer();
        notes.switchBar(2);
    } else if (m_context.isPhone()) {
        if (closeDrawer)
            closeDrawer();
    } else {
        notes.switchBar(2);
    }
    autoSwitch();
}

void FoldActions::tagsArrow()
{
    m_fold.onToggleTagOpen();
}

void FoldActions::tagsTap()
{
    m_fold.onToggleTagOpen(true);
}

// Arrow and tap both put the list on ALL; only the tap goes on to open the first listed note.
void FoldActions::allArrow()
{
    m_fold.onToggleOpen();
    m_context.notes().setCurFoldType(QStringLiteral("ALL"));
}

void FoldActions::allTap()
{
    m_fold.onToggleOpen(true);
    m_context.notes().setCurFoldType(QStringLiteral("ALL"));
    autoSwitch();
}

void FoldActions::newNote()
{
    WorkspaceContext &context = m_context;
    QPointer<FoldActions> self(this);
    // The context is captured apart from `self`, so the note is still created when the tree goes
    // away during the delay; only the step to the note page or the closing of the drawer is then
    // left out.
    context.opener().afterDelay([&context, self] {
        // A root note has no parent row, so -1 stands where subNote passes the depth of the row it
        // was called on.
        context.notes().addEntity(-1);
        context.opener().rebuildEditor();
        if (self)
            self->afterCreate();
    });
}

void FoldActions::chooseSortRule(QWidget *anchor)
{
    const S &s = S::current();
    NoteMachine &notes = m_context.notes();
    // The position in this list is the sort rule itself: int(notes.sortRule) preselects an entry
    // and the chosen index goes unchanged to setSortRule. Reordering or inserting an entry would
    // shift the meaning of the rules.
    const QStringList options{s.sortDefault(), s.sortFolderFirst(), s.sortNameAZ(), s.sortEditTime(),
                              s.sortCreateTime()};
    m_context.ui().select(anchor, s.selectSortMode(), options, int(notes.sortRule), 280,
                          [&notes](int rule) { notes.setSortRule(rule); });
}

void FoldActions::autoSwitch()
{
    const NoteMachine &notes = m_context.notes();
    // With no row to open, the note now in the editor stays as it is.
    if (notes.searchList.isEmpty())
        return;
    NoteOpener::Options options;
    options.check = true;
    m_context.opener().open(notes.searchList.first().id, options);
}

// ---- note rows ----

void FoldActions::openNote(const QString &id)
{
    NoteOpener::Options options;
    options.check = true;
    options.showAllNotes = true;
    m_context.opener().open(id, options);
    if (m_context.isPhone())
        m_context.ui().pushNamed(QStringLiteral("/note"));
    else if (m_context.isPad() && closeDrawer)
        closeDrawer();
}

void FoldActions::toggleFold(const QString &id)
{
    NoteMachine &notes = m_context.notes();
    const std::shared_ptr<Entity> note = notes.getEntityById(id);
    if (!note)
        return;
    // Collapsing needs nothing from the server, so it happens at once. Only expanding takes the
    // way through the cloud service below.
    if (note->isExpanded) {
        notes.onToggleFold(id);
        return;
    }
    // The children shown must be the newest: a newer version on the server is fetched first.
    QPointer<FoldActions> self(this);
    CloudSyncService &cloud = m_context.cloud();
    cloud.checkDockApi(notes, id, note->updateTime, [self, id](const QVariantMap &reply) {
        if (!self)
            return;
        NoteMachine &notes = self->m_context.notes();
        // A failed check counts like "no update needed": the row still expands, with the children
        // held locally.
        if (!isOk(reply) || !reply.value(QStringLiteral("isNeedUpdate")).toBool()) {
            notes.onToggleFold(id);
            return;
        }
        // The fetch's reply is ignored on purpose of the tap: whether or not it brought a newer
        // version, the row is toggled once it ends. `self` is tested again because this is a
        // second wait, during which the tree may have gone.
        self->m_context.cloud().getDockNewApi(notes, id,
                                              [self, id](const QVariantMap &, std::shared_ptr<Entity>) {
                                                  if (self)
                                                      self->m_context.notes().onToggleFold(id);
                                              });
    });
}

void FoldActions::subNote(const QString &id, int depth)
{
    WorkspaceContext &context = m_context;
    QPointer<FoldActions> self(this);
    context.opener().afterDelay([&context, self, id, depth] {
        context.notes().addEntity(depth, id);
        context.opener().rebuildEditor();
        if (self)
            self->afterCreate();
    });
}

QStringList FoldActions::menuValues(const QString &id) const
{
    Q_UNUSED(id)
    QStringList values{QStringLiteral("delete")};
    // The order of the values is the order of the list handed back. "secret" comes second when the
    // profile flag is on, giving delete, secret, copy, link, drag.
    if (m_context.notes().userInfo.value(QStringLiteral("cloudSyncEncryptEnabled")).toBool())
        values.append(QStringLiteral("secret"));
    values << QStringLiteral("copy") << QStringLiteral("link") << QStringLiteral("drag");
    return values;
}

QString FoldActions::menuLabel(const QString &value, const QString &id) const
{
    const S &s = S::current();
    if (value == QLatin1String("delete"))
        return s.delete_();
    if (value == QLatin1String("secret")) {
        const std::shared_ptr<Entity> note = m_context.notes().getEntityById(id);
        return note && note->isSecret ? s.noSecret() : s.secret();
    }
    if (value == QLatin1String("copy"))
        return s.copyAndNew();
    if (value == QLatin1String("link"))
        return s.copyLink();
    // "drag" has no test of its own, so any value not matched above gets this label too. In
    // runMenu it matches no branch and does nothing.
    return s.drag();
}

void FoldActions::runMenu(const QString &value, const QString &id, QWidget *anchor)
{
    WorkspaceContext &context = m_context;
    NoteMachine &notes = context.notes();
    const std::shared_ptr<Entity> note = notes.getEntityById(id);
    if (!note)
        return;
    if (value == QLatin1String("delete")) {
        // Only a note with children leads to a question; a childless one is deleted further down
        // without asking.
        if (!note->children.isEmpty()) {
            const S &s = S::current();
            QPointer<FoldActions> self(this);
            context.ui().confirm(anchor, s.deleteConfirm(), s.confirmTip(), [&context, self, id] {
                // The note open in the editor is opened again only when it goes with the subtree;
                // otherwise it stays as it is (its place, its undo steps), and only the tree and
                // the list change.
                const auto takesOpenNote = [&context, id] {
                    // Asked twice, before and after the delay, since the current note can change
                    // in between. Having no current note counts as taken, so the editor is then
                    // rebuilt.
                    const NoteMachine &notes = context.notes();
                    return !notes.curEntity || noteSubtree(notes, id).contains(notes.curEntity->id);
                };
                if (takesOpenNote())
                    context.editor().setIsInit();
                // The timer's receiver is the context, not this object, so a confirmed delete goes
                // through even when the tree has been destroyed, but not after the context has.
                QTimer::singleShot(context.delays.switchMs, &context, [&context, self, id, takesOpenNote] {
                    // Decided before the delete, while the subtree can still be walked. An editor
                    // still in its init state is rebuilt too, even when the open note now lies
                    // outside the subtree.
                    const bool reopen = takesOpenNote() || context.editor().isInit();
                    NoteMachine &notes = context.notes();
                    // The parent is read before the delete, as the entry cannot be relied on
                    // afterwards. A missing entry gives an empty parent id, the same as for a root
                    // note.
                    const std::shared_ptr<Entity> taken = notes.entityVos.value(id);
                    const QString parentId = taken ? taken->parent : QString();
                    notes.deleteSubtreeInTurns(id);
                    // The tree drops the subtree's rows, then the list and the rest of the window
                    // follow the editor's notification, as after a rebuild: each on a turn of the
                    // event loop of its own, the window answering between them.
                    notes.inTurnOfItsOwn([self, id, parentId] {
                        if (self && self->followSubtreeDelete)
                            self->followSubtreeDelete(id, parentId);
                    });
                    notes.inTurnOfItsOwn([&context, reopen] {
                        if (reopen)
                            context.opener().rebuildEditor();
                        else
                            context.editor().reInitDone();
                    });
                });
            });
            return;
        }
        context.opener().afterDelay([&context, id] {
            NoteMachine &notes = context.notes();
            notes.deleteEntity(id);
            // curEntity is read after deleteEntity, so the editor gets the note that is current
            // once the deletion is done.
            context.editor().reInit(notes.curEntity);
            // The editor keeps its spinner a little longer after a plain delete.
            QTimer::singleShot(context.delays.deleteDoneMs, &context,
                               [&context] { context.editor().reInitDone(); });
        });
    } else if (value == QLatin1String("secret")) {
        toggleSecret(id, anchor);
    } else if (value == QLatin1String("copy")) {
        NoteRowActions(context).copyNote(id);
    } else if (value == QLatin1String("link")) {
        NoteRowActions(context).copyLink(note->title, id, anchor);
    }
}

void FoldActions::toggleSecret(const QString &id, QWidget *anchor)
{
    NoteMachine &notes = m_context.notes();
    const S &s = S::current();
    // Checked before anything else: with an empty md5key neither setting nor lifting the
    // protection goes ahead, and the user sees a warning.
    if (notes.md5key.isEmpty()) {
        m_context.ui().toast(anchor, s.quilpTips29(), ToastKind::Warning, 3000);
        return;
    }
    const std::shared_ptr<Entity> note = notes.getEntityById(id);
    if (!note)
        return;
    // Protecting a note is not held back by the editor, but lifting the protection is refused
    // while editor().isSecreting() holds. That branch returns early, so refresh() runs only after
    // a real setToSecret call.
    if (!note->isSecret) {
        notes.setToSecret(id, true);
    } else if (!m_context.editor().isSecreting()) {
        notes.setToSecret(id, false);
    } else {
        m_context.ui().toast(anchor, s.quilpTips31(), ToastKind::Warning, 3000);
        return;
    }
    notes.refresh();
}

// ---- tag rows ----

void FoldActions::tagTap(const QString &tag)
{
    NoteMachine &notes = m_context.notes();
    notes.clearSearch();
    notes.setCurFoldType(QStringLiteral("TAG"));
    notes.setCurTag(tag);
    if (m_context.isPad()) {
        if (closeDrawer)
            closeDrawer();
        notes.switchBar(2);
    } else if (m_context.isPhone()) {
        if (closeDrawer)
            closeDrawer();
    } else if (notes.bar == 1) {
        // On the desktop only bar 1 gives way to bar 2; any other bar stays, unlike in switchFav,
        // which switches regardless.
        notes.switchBar(2);
    }
    // The tagged notes are found on worker threads; the first of them opens once they are listed.
    QPointer<FoldActions> self(this);
    whenSearchDone([self] {
        if (self)
            self->autoSwitch();
    });
}

void FoldActions::tagAdd(const QString &tag)
{
    WorkspaceContext &context = m_context;
    QPointer<FoldActions> self(this);
    context.opener().afterDelay([&context, self, tag] {
        // The empty parent id makes this a root note as in newNote; it has to be passed to reach
        // the tag argument.
        context.notes().addEntity(-1, QString(), tag);
        context.opener().rebuildEditor();
        if (self)
            self->afterCreate();
    });
}

void FoldActions::tagDelete(const QString &tag, QWidget *anchor)
{
    const S &s = S::current();
    NoteMachine &notes = m_context.notes();
    // The tag is copied into the callback, because the reference parameter may be gone by the time
    // the user answers.
    m_context.ui().confirm(anchor, s.deleteConfirm(), s.confirmTip2(),
                           [&notes, tag] { notes.removeCurTag(tag); });
}

// ---- drops ----

void FoldActions::dropOnAllNotes(const QString &id, QWidget *anchor)
{
    NoteMachine &notes = m_context.notes();
    const std::shared_ptr<Entity> note = notes.getEntityById(id);
    if (!note)
        return;
    m_context.ui().confirm(anchor, S::current().movePositionConfirm(), moveToTopQuestion(*note),
                           [&notes, id] { notes.moveEntity(id); });
}

void FoldActions::dropOnNote(const QString &id, const QString &targetId, QWidget *anchor)
{
    NoteMachine &notes = m_context.notes();
    // Both notes must exist and the target must lie outside the dragged subtree. If A holds B,
    // dropping A on B fails here, since B is in noteSubtree(A); moving it would make a loop.
    const std::shared_ptr<Entity> note = notes.getEntityById(id);
    if (!note || !notes.getEntityById(targetId)
        || !foldRowAcceptsDrop(noteSubtree(notes, id), targetId))
        return;
    const S &s = S::current();
    if (note->parent == targetId) {
        m_context.ui().confirm(anchor, s.movePositionConfirm(), s.changeSortQuestion(),
                               [&notes, id, targetId] { notes.moveEntity(id, targetId); });
        return;
    }
    WorkspaceContext &context = m_context;
    // The anchor may be destroyed while the dialog is open; the guard then reads null instead of
    // dangling.
    QPointer<QWidget> guard(anchor);
    m_context.ui().select(anchor, s.moveTip(), {s.moveTip1(), s.moveTip2()}, 0, 100,
                          [&context, id, targetId, guard](int choice) {
                              NoteMachine &notes = context.notes();
                              // Choice 0 places the note below the target, which only some sort
                              // rules allow. The rule is read when the user answers, not at the
                              // drop. Choice 1, as a child of the target, needs no such test and
                              // passes true to moveEntity.
                              if (choice == 0 && !sortRuleAllowsBelow(notes.sortRule)) {
                                  context.ui().toast(guard, S::current().moveTip3(),
                                                     ToastKind::Warning, 3000);
                                  return;
                              }
                              notes.moveEntity(id, targetId, choice == 1);
                          });
}

#include "moc_fold_actions.cpp"
