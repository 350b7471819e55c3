#include "workspace/note_opener.h"
#include "store/status_reply.h"

#include "editor/page/editor_machine.h"
#include "l10n/s.h"
#include "store/note_machine.h"
#include "workspace/cloud_sync_service.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_ui.h"

#include "store/entity.h"
#include "store/file_functions.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace {
// Note files larger than this are read on a worker thread.
constexpr qint64 kReadAsideBytes = 1024 * 1024;
// A note text longer than this (in characters) is read into its blocks on a worker thread.
constexpr qsizetype kReadAsideChars = 512 * 1024;

// What the worker reads of a big note: the note and its text read into document nodes.
struct ReadNote
{
    std::optional<Entity> note;
    EditorMachine::ReadAhead text;
};

using StatusReply::isOk;
} // namespace

NoteOpener::NoteOpener(WorkspaceContext &context)
    : m_context(context)
{
    connect(&context.notes(), &NoteMachine::loaded, this, &NoteOpener::followReload);
}

void NoteOpener::followReload()
{
    // A reload (a sign-in, the same account anew) makes new note objects and may pick another
    // current note. The editor would otherwise keep the note object it showed, which the store no
    // longer holds: the list and the path would name one note while typing went into another.
    const NoteMachine &notes = m_context.notes();
    EditorMachine &editor = m_context.editor();
    if (editor.entity() == notes.curEntity.get())
        return; // the first load: the editor is built for the current note as it shows
    const quint64 sequence = ++m_sequence;
    editor.setIsInit();
    QTimer::singleShot(m_context.delays.switchMs, this, [this, sequence] {
        if (sequence == m_sequence)
            rebuildEditor();
    });
}

bool NoteOpener::isCurrent(quint64 sequence, const QString &id) const
{
    const NoteMachine &notes = m_context.notes();
    return sequence == m_sequence && notes.curEntityId == id && notes.curEntity
        && notes.curEntity->id == id;
}

void NoteOpener::open(const QString &id, Options options)
{
    const quint64 sequence = ++m_sequence;
    m_context.editor().setIsInit();
    const int delay = options.delayMs >= 0 ? options.delayMs : m_context.delays.switchMs;
    QTimer::singleShot(delay, this, [this, sequence, id, options] {
        if (sequence != m_sequence)
            return; // a later open took over
        // A big note is read, parsed and read into document nodes on a worker thread while the
        // editor shows its spinner; the UI thread only takes the finished note and nodes.
        const std::shared_ptr<Entity> known = m_context.notes().getEntityById(id);
        const std::optional<QString> name = Entity::fileNameFor(id);
        const std::optional<QString> path = name ? localFile(*name) : std::nullopt;
        if (known && !known->isLoaded() && path && QFileInfo(*path).size() > kReadAsideBytes) {
            auto *watcher = new QFutureWatcher<ReadNote>(this);
            connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, sequence, id, options] {
                watcher->deleteLater();
                if (sequence != m_sequence)
                    return;
                // Taken out of the future: nothing of the note stays behind with the watcher.
                ReadNote read = watcher->future().takeResult();
                if (read.note) {
                    m_context.notes().adoptReadNote(std::move(*read.note));
                    m_context.editor().offerReadAhead(std::move(read.text));
                }
                switchNow(sequence, id, options);
            });
            watcher->setFuture(QtConcurrent::run([id, width = m_context.editor().estimateWidth()] {
                ReadNote read;
                read.note = NoteMachine::readNoteForOpening(id);
                if (read.note)
                    read.text = EditorMachine::readAhead(*read.note, width);
                return read;
            }));
            return;
        }
        switchNow(sequence, id, options);
    });
}

void NoteOpener::switchNow(quint64 sequence, const QString &id, Options options)
{
    NoteMachine &notes = m_context.notes();
    EditorMachine &editor = m_context.editor();
    if (options.showAllNotes)
        notes.switchEntity(id);
    else
        notes.switchEntityOnly(id);
    if (!isCurrent(sequence, id)) {
        // The note could not be read: the editor lets go of the note it held and stops
        // waiting, and the pane says why.
        editor.reInit(std::shared_ptr<Entity>());
        editor.reInitDone();
        finish(sequence, options);
        return;
    }
    const std::shared_ptr<Entity> note = notes.curEntity;
    editor.reInit(note);
    if (options.handOverSearch) {
        const QString text = notes.searchController()->text();
        if (!text.isEmpty())
            editor.setNeedSearch(text);
    }
    editor.reInitDone();
    if (options.refreshList)
        notes.updateSearchListAfterChange(id);
    emit opened(id);
    if (options.check)
        check(sequence, id, note->updateTime, options);
    else
        finish(sequence, options);
}

bool NoteOpener::openFromPath(const QString &id)
{
    if (m_context.editor().isInit())
        return false;
    open(id, Options{});
    return true;
}

void NoteOpener::check(quint64 sequence, const QString &id, qint64 updateTime, Options options)
{
    QPointer<NoteOpener> self(this);
    CloudSyncService &cloud = m_context.cloud();
    NoteMachine &notes = m_context.notes();
    cloud.checkDockApi(notes, id, updateTime, [self, sequence, id, options](const QVariantMap &reply) {
        if (!self)
            return;
        if (!isOk(reply) || !reply.value(QStringLiteral("isNeedUpdate")).toBool()
            || !self->isCurrent(sequence, id)) {
            self->finish(sequence, options);
            return;
        }
        WorkspaceContext &context = self->m_context;
        context.cloud().setIsUpdating(context.notes(), true);
        context.cloud().getDockNewApi(
            context.notes(), id,
            [self, sequence, id, options](const QVariantMap &result, std::shared_ptr<Entity> note) {
                if (!self)
                    return;
                WorkspaceContext &context = self->m_context;
                if (!isOk(result)) {
                    context.ui().toast(context.toastAnchor, S::current().cloudFailed(),
                                       ToastKind::Error, 3000);
                    context.cloud().setIsUpdating(context.notes(), false);
                    self->finish(sequence, options);
                    return;
                }
                if (!self->isCurrent(sequence, id) || !note || note->id != id) {
                    // Another note was opened meanwhile: the fetched version waits in the store.
                    context.cloud().setIsUpdating(context.notes(), false);
                    self->finish(sequence, options);
                    return;
                }
                context.editor().setIsInit();
                QTimer::singleShot(context.delays.switchMs, self,
                                   [self, sequence, id, options, note] {
                                       WorkspaceContext &context = self->m_context;
                                       if (self->isCurrent(sequence, id)) {
                                           context.editor().reInit(note);
                                           context.editor().reInitDone(false);
                                       }
                                       context.cloud().setIsUpdating(context.notes(), false);
                                       self->finish(sequence, options);
                                   });
            });
    });
}

void NoteOpener::finish(quint64 sequence, Options options)
{
    if (options.pushNotePage && sequence == m_sequence && m_context.isPhone())
        m_context.ui().pushNamed(QStringLiteral("/note"));
}

void NoteOpener::afterDelay(std::function<void()> work)
{
    m_context.editor().setIsInit();
    QTimer::singleShot(m_context.delays.switchMs, this, [work = std::move(work)] { work(); });
}

void NoteOpener::rebuildEditor()
{
    NoteMachine &notes = m_context.notes();
    EditorMachine &editor = m_context.editor();
    // Without a current note the editor lets go of the note it held, so nothing can be saved
    // into a note that has left the store; so does a current note that was deleted for good.
    std::shared_ptr<Entity> note = notes.curEntity;
    if (note && notes.getEntityById(note->id) != note)
        note = notes.getEntityById(note->id);
    // A big note (the one current after a load) is read into its blocks on a worker thread while
    // the editor shows its spinner.
    if (note && note->content && note->content->size() > kReadAsideChars) {
        const quint64 sequence = m_sequence;
        auto *watcher = new QFutureWatcher<EditorMachine::ReadAhead>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, sequence, note] {
            watcher->deleteLater();
            if (sequence != m_sequence)
                return; // another note is opening
            EditorMachine &editor = m_context.editor();
            // Used only when it was read from the very text the note still holds.
            editor.offerReadAhead(watcher->future().takeResult());
            editor.reInit(note);
            editor.reInitDone();
        });
        watcher->setFuture(QtConcurrent::run([copy = Entity(*note), width = editor.estimateWidth()] {
            return EditorMachine::readAhead(copy, width);
        }));
        return;
    }
    editor.reInit(note);
    editor.reInitDone();
}

#include "moc_note_opener.cpp"
