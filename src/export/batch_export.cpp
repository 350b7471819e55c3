#include "export/batch_export.h"

#include "export/export_files.h"
#include "export/export_log.h"
#include "export/zip_archive.h"
#include "store/note_machine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace {
constexpr qint64 kSliceMs = 8;
// Notes read ahead at most (a few big notes must not fill the memory), and given to one task.
constexpr qsizetype kReadAhead = 32;
constexpr qsizetype kReadsPerTask = 4;
}

BatchExport::BatchExport(NoteMachine &notes, const QString &type, const QString &untitled, QObject *parent)
    : QObject(parent)
    , m_notes(notes)
    , m_type(type)
    , m_untitled(untitled)
    , m_stop(std::make_shared<std::atomic_bool>(false))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &BatchExport::slice);
    connect(&m_archive, &QFutureWatcher<QString>::finished, this, [this] { end(m_archive.result()); });
}

BatchExport::~BatchExport()
{
    *m_stop = true;
    for (PendingRead &pending : m_reads) {
        if (pending.reads.isValid())
            pending.reads.waitForFinished();
    }
    m_archive.waitForFinished();
}

void BatchExport::readAhead()
{
    while (m_readsAhead + kReadsPerTask <= kReadAhead && m_readNext < m_plan.size()) {
        QList<PlannedNote> planned;
        while (planned.size() < kReadsPerTask && m_readNext < m_plan.size()) {
            const PlannedNote &next = m_plan.at(m_readNext++);
            // A note in memory is taken as it is.
            if (const std::shared_ptr<Entity> known = m_notes.entityVos.value(next.id); known && known->isLoaded())
                continue;
            planned.append(next);
        }
        if (planned.isEmpty())
            continue;
        PendingRead pending;
        for (const PlannedNote &note : std::as_const(planned))
            pending.ids.append(note.id);
        // The worker also works out the notes' exported texts; the note files' table and the
        // untitled name stay as they are until the export ends (the destructor waits for reads).
        const QHash<QString, QString> *files = &m_files;
        const QString untitled = m_untitled;
        pending.reads = QtConcurrent::run([planned = std::move(planned), files, untitled] {
            std::vector<ReadBatchNote> reads;
            reads.reserve(size_t(planned.size()));
            for (const PlannedNote &note : planned)
                reads.push_back(readBatchNote(note, *files, untitled));
            return reads;
        });
        m_readsAhead += pending.ids.size();
        m_reads.push_back(std::move(pending));
    }
}

ReadBatchNote BatchExport::takeRead(const QString &id)
{
    if (m_reads.empty() || m_reads.front().ids.at(m_reads.front().taken) != id)
        return {};
    PendingRead &front = m_reads.front();
    if (front.taken == 0)
        front.done = front.reads.takeResult();
    ReadBatchNote read = std::move(front.done.at(size_t(front.taken)));
    --m_readsAhead;
    if (++front.taken == front.ids.size())
        m_reads.pop_front();
    return read;
}

void BatchExport::start()
{
    if (m_running)
        return;
    m_running = true;
    m_plan = planBatchExport(m_notes, m_untitled);
    if (m_plan.isEmpty()) {
        m_nothing = true;
        QTimer::singleShot(0, this, [this] { end(QString()); });
        return;
    }
    m_work = std::make_unique<ExportWorkFolder>();
    if (!m_work->isValid()) {
        QTimer::singleShot(0, this, [this] { end(QStringLiteral("the export folder cannot be created")); });
        return;
    }
    for (const PlannedNote &planned : std::as_const(m_plan))
        m_files.insert(planned.id, planned.file(m_type));
    m_timer.start();
}

void BatchExport::cancel()
{
    m_cancel = true;
    *m_stop = true;
}

void BatchExport::runToEnd()
{
    start();
    while (m_running && m_timer.isActive()) {
        m_timer.stop();
        slice();
    }
    if (m_archive.isRunning())
        m_archive.waitForFinished();
    QCoreApplication::processEvents();
}

void BatchExport::slice()
{
    if (m_cancel) {
        end(QStringLiteral("cancelled"));
        return;
    }
    QElapsedTimer clock;
    clock.start();
    while (m_next < m_plan.size() && clock.elapsed() < kSliceMs) {
        readAhead();
        const PlannedNote &planned = m_plan.at(m_next);
        ReadBatchNote read = takeRead(planned.id);
        const QString error =
            writeBatchNote(m_notes, planned, m_type, m_work->content(), m_files, m_untitled, std::move(read));
        if (!error.isEmpty()) {
            end(error);
            return;
        }
        ++m_next;
    }
    emit progress(int(m_next), int(m_plan.size()));
    if (m_next < m_plan.size()) {
        m_timer.start();
        return;
    }
    if (m_work->content().isEmpty()) {
        // Nothing was written (no note could be read): no archive, no save dialog.
        m_nothing = true;
        end(QString());
        return;
    }
    // The work folder is left alone on this thread until the archive is written.
    ExportWorkFolder *work = m_work.get();
    std::shared_ptr<std::atomic_bool> stop = m_stop;
    m_archive.setFuture(QtConcurrent::run([work, stop] {
        return work->writeArchive([stop](double) { return !*stop; });
    }));
}

void BatchExport::end(const QString &error)
{
    if (!m_running)
        return;
    m_running = false;
    if (!error.isEmpty())
        qCWarning(lcExport) << "batch export failed:" << error;
    emit finished(m_cancel ? QStringLiteral("cancelled") : error);
}
