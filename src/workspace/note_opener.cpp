#include "workspace/note_opener.h"
#include "store/status_reply.h"

#include "editor/page/editor_machine.h"
#include "l10n/s.h"
#include "store/note_file_writer.h"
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

#include <atomic>

namespace {
// Note files larger than this are read on a worker thread.
constexpr qint64 kReadAsideBytes = 1024 * 1024;
// A note text longer than this (in characters) is read into its blocks on a worker thread.
constexpr qsizetype kReadAsideChars = 512 * 1024;
// A big note shows its first this many blocks while the rest is read.
constexpr int kStartBlocks = 800;

using StatusReply::isOk;
} // namespace

struct NoteOpener::BigRead
{
    std::atomic<bool> dropped{false}; // another opening took over: the whole read is not needed
    bool delayed = false;   // the switch delay is over
    bool startRead = false; // the note and its first blocks are read
    bool restRead = false;  // the whole note is read into its blocks
    bool shown = false;     // the editor shows the note (its start or the whole)
    std::optional<Entity> note;
    // The note shown from its start ahead of the switch (the editor's, until the store adopts it).
    std::shared_ptr<Entity> preview;
    EditorMachine::ReadAhead start;
    EditorMachine::ReadAhead rest;
};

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
    // The first load: the editor is built for the current note as it shows (a big note read on
    // workers meanwhile).
    if (editor.entity() == notes.curEntity.get() || (!editor.entity() && !editor.editorView()))
        return;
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
    if (const std::shared_ptr<BigRead> earlier = m_bigRead.lock())
        earlier->dropped = true;
    m_bigRead.reset();
    m_context.editor().setIsInit();
    const int delay = options.delayMs >= 0 ? options.delayMs : m_context.delays.switchMs;
    // A big note is read on worker threads from the tap on, while the editor shows its spinner:
    // the note and its first blocks, then all its blocks. The UI thread only takes what they read.
    const std::shared_ptr<Entity> known = m_context.notes().getEntityById(id);
    const std::optional<QString> name = Entity::fileNameFor(id);
    const std::optional<QString> path = name ? localFile(*name) : std::nullopt;
    std::shared_ptr<BigRead> read;
    // A note with a copy on its way to its file, or kept after a failed write, is newer than its
    // file: it is opened the usual way, which waits for that copy or takes it.
    NoteFileWriter &writer = NoteFileWriter::shared();
    if (known && !known->isLoaded() && !writer.isWriting(id) && !writer.unsavedCopy(id) && path
        && QFileInfo(*path).size() > kReadAsideBytes) {
        read = std::make_shared<BigRead>();
        m_bigRead = read;
        startBigRead(sequence, id, options, read);
    }
    QTimer::singleShot(delay, this, [this, sequence, id, options, read] {
        if (sequence != m_sequence)
            return; // a later open took over
        if (!read) {
            switchNow(sequence, id, options);
            return;
        }
        read->delayed = true;
        goOn(sequence, id, options, read);
    });
}

void NoteOpener::startBigRead(quint64 sequence, const QString &id, Options options, const std::shared_ptr<BigRead> &read)
{
    struct Start
    {
        std::optional<Entity> note;
        EditorMachine::ReadAhead start;
    };
    const double width = m_context.editor().estimateWidth();
    auto *watcher = new QFutureWatcher<Start>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, sequence, id, options, read, width] {
        watcher->deleteLater();
        if (sequence != m_sequence)
            return;
        // Taken out of the future: nothing of the note stays behind with the watcher.
        Start start = watcher->future().takeResult();
        read->note = std::move(start.note);
        read->start = std::move(start.start);
        read->startRead = true;
        if (read->note) {
            // The whole note, read from the same text (shared, not copied).
            auto *rest = new QFutureWatcher<EditorMachine::ReadAhead>(this);
            connect(rest, &QFutureWatcherBase::finished, this, [this, rest, sequence, id, options, read] {
                rest->deleteLater();
                if (sequence != m_sequence)
                    return;
                read->rest = rest->future().takeResult();
                read->restRead = true;
                goOn(sequence, id, options, read);
            });
            rest->setFuture(QtConcurrent::run([note = Entity(*read->note), width, count = read->start.nodes.size(),
                                               text = read->start.startText, gate = beforeWholeRead, read] {
                if (gate)
                    gate();
                if (read->dropped)
                    return EditorMachine::ReadAhead();
                return count > 0 ? EditorMachine::readAheadAfterStart(note, width, count, text)
                                 : EditorMachine::readAhead(note, width);
            }));
        }
        goOn(sequence, id, options, read);
    });
    watcher->setFuture(QtConcurrent::run([id, width] {
        Start start;
        start.note = NoteMachine::readNoteForOpening(id);
        if (start.note && start.note->content && start.note->content->size() > kReadAsideChars
            && (start.note->mode == QLatin1String("TEXT") || start.note->mode == QLatin1String("RELATION")))
            start.start = EditorMachine::readStartAhead(*start.note, width, kStartBlocks);
        return start;
    }));
}

void NoteOpener::goOn(quint64 sequence, const QString &id, Options options, const std::shared_ptr<BigRead> &read)
{
    if (sequence != m_sequence || !read->startRead)
        return;
    EditorMachine &editor = m_context.editor();
    if (!read->delayed) {
        // Before the switch: the note's start, read-only, as soon as it is read. The note being
        // left was saved at the tap; this one is saved only once the switch has made it current.
        if (!read->preview && read->note && !read->start.nodes.isEmpty() && editor.isInit() && !editor.entity()) {
            auto note = std::make_shared<Entity>(std::move(*read->note));
            read->note.reset();
            if (editor.showPreview(note, read->start))
                read->preview = std::move(note);
            else
                read->note = std::move(*note);
        }
        return;
    }
    if (!read->shown && read->preview) {
        // The store takes the very note the editor shows; the page stays as it stands.
        read->shown = true;
        std::shared_ptr<Entity> preview = std::move(read->preview);
        if (!m_context.notes().adoptReadNote(preview) || !editor.isPreviewing() || editor.entity() != preview.get()) {
            // Not the note the store holds: opened as any other note would be.
            preview.reset();
        }
        switchNow(sequence, id, options, preview);
    }
    if (!read->shown) {
        if (!read->note) {
            // Not readable: the switch reads it again and says why.
            read->shown = true;
            switchNow(sequence, id, options);
            return;
        }
        const bool fromStart = !read->restRead && !read->start.nodes.isEmpty();
        if (!fromStart && !read->restRead)
            return; // a note too short for a start: shown whole
        read->shown = true;
        m_context.notes().adoptReadNote(std::move(*read->note));
        read->note.reset();
        // The note's start, read-only until the rest is in; or the whole, read already.
        editor.offerReadAhead(fromStart ? std::move(read->start) : std::move(read->rest));
        read->start = EditorMachine::ReadAhead();
        switchNow(sequence, id, options);
        if (!fromStart)
            return;
    }
    if (!read->restRead || !editor.isReadingRest() || !isCurrent(sequence, id))
        return;
    editor.takeRest(std::move(read->rest));
    read->rest = EditorMachine::ReadAhead();
    if (options.handOverSearch) {
        const QString text = m_context.notes().searchController()->text();
        if (!text.isEmpty())
            editor.setNeedSearch(text);
    }
}

void NoteOpener::switchNow(quint64 sequence, const QString &id, Options options, const std::shared_ptr<Entity> &preview)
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
    if (preview && note == preview && editor.isPreviewing() && editor.entity() == note.get())
        editor.endPreview();
    else
        editor.reInit(note);
    // A note shown from its start is searched once the rest is in.
    if (options.handOverSearch && !editor.isReadingRest()) {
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
