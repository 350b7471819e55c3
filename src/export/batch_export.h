#pragma once

#include "export/note_export.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <optional>
#include <memory>

class BatchNoteReader;
class ExportWorkFolder;
class NoteMachine;

// Gathers every live note of the tree into the content of a fresh work folder's archive (folders
// mirror the tree, note links point at the linked notes' files) and then writes the archive on a
// worker thread. Notes are read on this thread in slices of a few milliseconds, each note
// unloaded again after it is added; progress() reports notes done of all; cancel() stops at the
// next step. finished() comes once: with an empty error and the archive ready in work(), with
// nothingToExport() when the tree held no live note that could be written, or with the reason of
// the failure (the first note that could not be added ends the export).
class BatchExport : public QObject
{
    Q_OBJECT
public:
    BatchExport(NoteMachine &notes, const QString &type, const QString &untitled, QObject *parent = nullptr);
    ~BatchExport() override;

    void start();
    void cancel();
    // Runs to the end now, the archive included (tests and benchmarks).
    void runToEnd();

    [[nodiscard]] bool isRunning() const { return m_running; }
    [[nodiscard]] bool nothingToExport() const { return m_nothing; }
    [[nodiscard]] bool wasCancelled() const { return m_cancel; }
    [[nodiscard]] ExportWorkFolder &work() const { return *m_work; }
    [[nodiscard]] int total() const { return int(m_plan.size()); }

signals:
    void progress(int done, int total);
    void finished(const QString &error);

private:
    void slice();
    void writeArchive(bool wait);
    void end(const QString &error);

    NoteMachine &m_notes;
    QString m_type;
    QString m_untitled;
    std::unique_ptr<ExportWorkFolder> m_work;
    QList<PlannedNote> m_plan;
    QHash<QString, QString> m_files;
    qsizetype m_next = 0;
    // Notes read from their files on worker threads a little ahead of the slice that adds them.
    std::unique_ptr<BatchNoteReader> m_reader;
    QTimer m_timer;
    QFutureWatcher<QString> m_archive;
    std::shared_ptr<std::atomic_bool> m_stop;
    bool m_running = false;
    bool m_nothing = false;
    bool m_cancel = false;
};
