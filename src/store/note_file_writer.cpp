#include "store/note_file_writer.h"

#include "store/file_functions.h"
#include "store/store_log.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <algorithm>

NoteFileWriter &NoteFileWriter::shared()
{
    static QPointer<NoteFileWriter> writer;
    if (!writer)
        writer = new NoteFileWriter(QCoreApplication::instance());
    return *writer;
}

NoteFileWriter::NoteFileWriter(QObject *parent)
    : QObject(parent)
{
    m_worker.setMaxThreadCount(1);
    m_worker.setExpiryTimeout(-1);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &NoteFileWriter::retry);
}

NoteFileWriter::~NoteFileWriter()
{
    m_worker.waitForDone();
}

void NoteFileWriter::write(const Entity &note)
{
    enqueue(std::make_shared<Entity>(note));
}

void NoteFileWriter::enqueue(const std::shared_ptr<Entity> &copy)
{
    const std::optional<QString> file = Entity::fileNameFor(copy->id);
    if (!file) {
        qCWarning(lcStore) << "refused note id" << copy->id;
        return;
    }
    const quint64 seq = ++m_seq;
    m_latest.insert(*file, seq);
    m_worker.start([this, copy, seq, name = *file] {
        Result result;
        result.file = name;
        result.id = copy->id;
        result.seq = seq;
        result.note = copy;
        QElapsedTimer timer;
        timer.start();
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
    m_worker.waitForDone();
    collectResults();
}

void NoteFileWriter::collectResults()
{
    QList<Result> results;
    {
        QMutexLocker lock(&m_resultsMutex);
        results.swap(m_results);
    }
    for (const Result &result : std::as_const(results))
        apply(result);
}

void NoteFileWriter::apply(const Result &result)
{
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
    return last != m_kept.constEnd() ? last->error : m_kept.constBegin()->error;
}

std::shared_ptr<const Entity> NoteFileWriter::unsavedCopy(const QString &id) const
{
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
    m_kept.clear();
    m_retry.stop();
    emit problemChanged();
}
