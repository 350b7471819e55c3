/*
 * Writes copies of notes on a worker thread and applies each outcome back on the UI thread. A
 * write gets a sequence number and raises per-file counters, the worker appends its result to a
 * locked list, and a queued call or a blocking wait moves that list into the one apply() drains.
 * Whether a result changes what is kept depends on its number still being the latest for its file.
 * Writes made elsewhere report in and take numbers from the same counter, and a timer tries the
 * kept ones again.
 */
#include "store/note_file_writer.h"

#include "store/file_functions.h"
#include "store/json_util.h"
#include "store/store_log.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <algorithm>

NoteFileWriter &NoteFileWriter::shared()
{
    // The application object owns the writer and deletes it; the QPointer then turns null, so a
    // later call makes a new writer instead of returning a dangling one.
    static QPointer<NoteFileWriter> writer;
    if (!writer)
        writer = new NoteFileWriter(QCoreApplication::instance());
    return *writer;
}

NoteFileWriter::NoteFileWriter(QObject *parent)
    : QObject(parent)
{
    // A single thread is what makes the queue run in order; with two, copies of one note could be
    // written at the same time.
    m_worker.setMaxThreadCount(1);
    m_worker.setExpiryTimeout(-1);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &NoteFileWriter::retry);
}

NoteFileWriter::~NoteFileWriter()
{
    // Queued jobs use `this`, its mutex and its result list, so they must end before the members
    // are destroyed.
    m_worker.waitForDone();
}

void NoteFileWriter::write(const Entity &note)
{
    // A copy still being finished carries text the live note does not have yet.
    settle(note.id);
    enqueue(std::make_shared<Entity>(note));
}

void NoteFileWriter::write(const Entity &note, std::function<void(Entity &)> finish,
                           std::function<void(const Entity &)> done)
{
    enqueue(std::make_shared<Entity>(note), std::move(finish), std::move(done));
}

void NoteFileWriter::settle(const QString &id)
{
    if (m_finishing.isEmpty())
        return;
    const std::optional<QString> file = Entity::fileNameFor(id);
    // Waits for the whole queue, not just this note's copies.
    if (file && m_finishing.contains(*file))
        waitForWrites();
}

void NoteFileWriter::enqueue(const std::shared_ptr<Entity> &copy, std::function<void(Entity &)> finish,
                             std::function<void(const Entity &)> done)
{
    // Everything is counted by file name. An id without one ends here: neither `done` nor a signal
    // follows.
    const std::optional<QString> file = Entity::fileNameFor(copy->id);
    if (!file) {
        qCWarning(lcStore) << "refused note id" << copy->id;
        return;
    }
    // Two writes of one file numbered 4 and 5 leave 5 in m_latest, so result 4 is later recognised
    // as outdated.
    const quint64 seq = ++m_seq;
    m_latest.insert(*file, seq);
    ++m_pending[*file];
    if (done)
        ++m_finishing[*file];
    m_worker.start([this, copy, seq, name = *file, finish = std::move(finish), done = std::move(done)] {
        Result result;
        result.file = name;
        result.id = copy->id;
        result.seq = seq;
        result.note = copy;
        result.done = done;
        // Started before `finish`, so the time reported includes completing the copy; 3,500,000 ns
        // is stored as 3.5 ms.
        QElapsedTimer timer;
        timer.start();
        if (finish)
            finish(*copy);
        result.ok = copy->writeRecord(&result.error);
        m_lastWriteMs.store(double(timer.nsecsElapsed()) / 1e6);
        {
            QMutexLocker lock(&m_resultsMutex);
            m_results.append(result);
        }
        // Dropped by Qt when the writer is gone by then.
        QMetaObject::invokeMethod(this, &NoteFileWriter::collectResults, Qt::QueuedConnection);
    });
}

void NoteFileWriter::waitForWrites()
{
    // Blocks the calling thread, so a `finish` must never wait for that thread. Results are then
    // applied here directly; the queued calls that arrive later find the lists empty.
    m_worker.waitForDone();
    collectResults();
}

void NoteFileWriter::waitForNote(const QString &id)
{
    const std::optional<QString> file = Entity::fileNameFor(id);
    if (file && m_pending.contains(*file))
        waitForWrites();
}

bool NoteFileWriter::isWriting(const QString &id) const
{
    const std::optional<QString> file = Entity::fileNameFor(id);
    return file && m_pending.contains(*file);
}

void NoteFileWriter::collectResults()
{
    // One result at a time from one list, so that a wait from inside a result's `done` or a
    // handler of written() goes on with the next results in their order instead of overtaking
    // the ones not applied yet.
    for (;;) {
        {
            // Held only while the list is taken: `done` and signal handlers run unlocked and may
            // wait for writes themselves.
            QMutexLocker lock(&m_resultsMutex);
            m_toApply.append(m_results);
            m_results.clear();
        }
        if (m_toApply.isEmpty())
            break;
        apply(m_toApply.takeFirst());
    }
}

void NoteFileWriter::apply(Result result)
{
    // Counters drop before `done` and the signals, so that code called from them no longer finds
    // this copy pending.
    if (--m_pending[result.file] <= 0)
        m_pending.remove(result.file);
    if (result.done) {
        if (--m_finishing[result.file] <= 0)
            m_finishing.remove(result.file);
        result.done(*result.note);
    }
    // Compared after `done`, which may itself have asked for a newer write of the same file.
    const bool newest = m_latest.value(result.file) == result.seq;
    if (result.ok) {
        // An older copy on disk than what is kept: the kept copy is still to be written.
        if (newest)
            forget(result.file);
        emit written(result.id);
        return;
    }
    qCWarning(lcStore) << "note file" << result.file << "not written:" << result.error;
    if (newest) {
        Kept kept;
        kept.note = result.note;
        kept.error = result.error;
        kept.seq = result.seq;
        keep(result.file, std::move(kept));
    }
    emit writeFailed(result.id, result.error);
}

void NoteFileWriter::reportFailure(const QString &file, const QString &error,
                                   const std::shared_ptr<Entity> &note)
{
    // Taking a new number outdates the results still on their way for this file: they neither
    // replace nor remove what is kept here.
    const quint64 seq = ++m_seq;
    m_latest.insert(file, seq);
    Kept kept;
    kept.note = note;
    kept.error = error;
    kept.seq = seq;
    keep(file, std::move(kept));
}

void NoteFileWriter::reportFailure(const QString &file, const QString &error, const QByteArray &bytes)
{
    const quint64 seq = ++m_seq;
    m_latest.insert(file, seq);
    Kept kept;
    kept.bytes = bytes;
    kept.error = error;
    kept.seq = seq;
    keep(file, std::move(kept));
}

void NoteFileWriter::reportWritten(const QString &file)
{
    m_latest.insert(file, ++m_seq);
    forget(file);
}

void NoteFileWriter::keep(const QString &file, Kept kept)
{
    const bool before = hasUnsaved();
    const QString problemBefore = problem();
    m_kept.insert(file, std::move(kept));
    m_lastFailed = file;
    // A running timer is left alone, so that repeated failures can't keep postponing the retry:
    // with 2000 ms, a failure 1500 ms after the first is retried 500 ms later.
    if (!m_retry.isActive())
        m_retry.start(retryMs);
    setProblemChanged(before, problemBefore);
}

void NoteFileWriter::forget(const QString &file)
{
    if (!m_kept.contains(file))
        return;
    const bool before = hasUnsaved();
    const QString problemBefore = problem();
    m_kept.remove(file);
    if (m_kept.isEmpty())
        m_retry.stop();
    setProblemChanged(before, problemBefore);
}

void NoteFileWriter::setProblemChanged(bool before, const QString &problemBefore)
{
    if (before != hasUnsaved() || problemBefore != problem())
        emit problemChanged();
}

QStringList NoteFileWriter::unsavedFiles() const
{
    QStringList files = m_kept.keys();
    std::sort(files.begin(), files.end());
    return files;
}

QString NoteFileWriter::problem() const
{
    if (m_kept.isEmpty())
        return {};
    const auto last = m_kept.constFind(m_lastFailed);
    // The last failed file may have been written since; then the error of some other kept file
    // stands in.
    return last != m_kept.constEnd() ? last->error : m_kept.constBegin()->error;
}

QList<QPair<QString, QByteArray>> NoteFileWriter::unsavedContents() const
{
    QList<QPair<QString, QByteArray>> contents;
    for (const QString &file : unsavedFiles()) {
        const Kept &kept = m_kept[file];
        if (!kept.note)
            contents.append({file, kept.bytes});
        else if (kept.note->isLoaded())
            contents.append({file, QByteArray::fromStdString(compactBytes(kept.note->toJson()))});
    }
    return contents;
}

std::shared_ptr<const Entity> NoteFileWriter::unsavedCopy(const QString &id) const
{
    if (m_kept.isEmpty())
        return nullptr;
    const std::optional<QString> file = Entity::fileNameFor(id);
    if (!file)
        return nullptr;
    const auto kept = m_kept.constFind(*file);
    if (kept == m_kept.constEnd() || !kept->note || !kept->note->isLoaded())
        return nullptr;
    return kept->note;
}

void NoteFileWriter::retry()
{
    m_retry.stop();
    // Iterates over a copy because reportWritten() and reportFailure() change m_kept inside the
    // loop. Notes stay kept until their result is applied.
    const QHash<QString, Kept> kept = m_kept;
    for (auto it = kept.constBegin(); it != kept.constEnd(); ++it) {
        if (it->note) {
            enqueue(it->note);
            continue;
        }
        QString error;
        if (writeFileBytes(it.key(), it->bytes, &error))
            reportWritten(it.key());
        else
            reportFailure(it.key(), error, it->bytes);
    }
}

void NoteFileWriter::discardUnsaved()
{
    if (m_kept.isEmpty())
        return;
    // Copies already queued still run, and one that fails afterwards can be kept again.
    m_kept.clear();
    m_retry.stop();
    emit problemChanged();
}

#include "moc_note_file_writer.cpp"
