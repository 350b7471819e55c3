#include "export/batch_export.h"

#include "export/export_files.h"
#include "export/export_log.h"
#include "export/zip_archive.h"
#include "store/note_machine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace {
constexpr qint64 kSliceMs = 8;
// Notes read ahead at most (a few big notes must not fill the memory).
constexpr qsizetype kReadAhead = 32;
// Readers waiting for room are woken when this many notes have been taken, not for each one.
constexpr qsizetype kReadWakeStep = 8;
}

// Reads the notes of a batch export from their files, each with its exported text, on a few
// threads of its own that run until every note is read: at most kReadAhead notes ahead of the one
// the export takes next, in the export's order. A thread started, or woken, for every note cost
// the thread that adds the notes more than a small note's reading.
class BatchNoteReader
{
public:
    // `files` and `untitled` stay as they are while this exists.
    BatchNoteReader(QList<PlannedNote> notes, const QHash<QString, QString> &files, QString untitled)
        : m_notes(std::move(notes))
        , m_files(files)
        , m_untitled(std::move(untitled))
        , m_slots(size_t(kReadAhead))
    {
        const int threads = std::max(1, std::min<int>(QThread::idealThreadCount(), int(m_notes.size())));
        m_pool.setMaxThreadCount(threads);
        for (int i = 0; i < threads; ++i)
            m_pool.start([this] { work(); });
    }
    ~BatchNoteReader()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_room.notify_all();
        m_pool.waitForDone();
    }
    BatchNoteReader(const BatchNoteReader &) = delete;
    BatchNoteReader &operator=(const BatchNoteReader &) = delete;

    // The note `id` as read, when it is the next one this reads (else none: read it there).
    ReadBatchNote take(const QString &id)
    {
        std::unique_lock lock(m_mutex);
        if (m_taken >= m_notes.size() || m_notes.at(m_taken).id != id)
            return {};
        Slot &slot = m_slots[size_t(m_taken % kReadAhead)];
        m_readerWaiting = true;
        m_ready.wait(lock, [&slot] { return slot.ready; });
        m_readerWaiting = false;
        ReadBatchNote read = std::move(slot.read);
        slot = Slot{};
        ++m_taken;
        // Readers wait only when there is no room at all; the room grows by one with each note
        // taken, so they are woken once, when it reaches the step.
        if (m_waiting > 0 && m_taken + kReadAhead - m_next == kReadWakeStep)
            m_room.notify_all();
        return read;
    }

private:
    struct Slot
    {
        bool ready = false;
        ReadBatchNote read;
    };

    void work()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            ++m_waiting;
            m_room.wait(lock, [this] { return m_stopping || m_next >= m_notes.size() || m_next < m_taken + kReadAhead; });
            --m_waiting;
            if (m_stopping || m_next >= m_notes.size())
                return;
            const qsizetype index = m_next++;
            lock.unlock();
            ReadBatchNote read = readBatchNote(m_notes.at(index), m_files, m_untitled);
            lock.lock();
            Slot &slot = m_slots[size_t(index % kReadAhead)];
            slot.read = std::move(read);
            slot.ready = true;
            if (m_readerWaiting && index == m_taken)
                m_ready.notify_one();
        }
    }

    const QList<PlannedNote> m_notes;
    const QHash<QString, QString> &m_files;
    const QString m_untitled;
    std::mutex m_mutex;
    std::condition_variable m_room;  // readers wait here for room ahead
    std::condition_variable m_ready; // the export waits here for its next note
    std::vector<Slot> m_slots;       // note n in slot n % kReadAhead
    qsizetype m_next = 0;            // the next note to read
    qsizetype m_taken = 0;           // notes taken so far
    int m_waiting = 0;               // readers waiting for room
    bool m_readerWaiting = false;
    bool m_stopping = false;
    QThreadPool m_pool;
};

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
    m_reader.reset();
    m_archive.waitForFinished();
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
    // A note in memory is taken as it is; the others are read from their files beforehand.
    QList<PlannedNote> toRead;
    for (const PlannedNote &planned : std::as_const(m_plan)) {
        if (const std::shared_ptr<Entity> known = m_notes.entityVos.value(planned.id); !known || !known->isLoaded())
            toRead.append(planned);
    }
    if (!toRead.isEmpty())
        m_reader = std::make_unique<BatchNoteReader>(std::move(toRead), m_files, m_untitled);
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
        const PlannedNote &planned = m_plan.at(m_next);
        ReadBatchNote read = m_reader ? m_reader->take(planned.id) : ReadBatchNote{};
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
    m_reader.reset();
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
    m_reader.reset();
    if (!error.isEmpty())
        qCWarning(lcExport) << "batch export failed:" << error;
    emit finished(m_cancel ? QStringLiteral("cancelled") : error);
}

#include "moc_batch_export.cpp"
