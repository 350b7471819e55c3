#pragma once

#include "export/note_export.h"

#include <QFutureWatcher>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <memory>

class ExportWorkFolder;
class NoteMachine;

// Writes every live note of the tree into a fresh work folder (folders mirror the tree, note links
// point at the linked notes' files) and then packs the folder into its archive on a worker
// thread. Notes are written on this thread in slices of a few milliseconds, each note unloaded
// again after it is written; progress() reports notes done of all; cancel() stops at the next
// step. finished() comes once: with an empty error and the archive ready in work(), with
// nothingToExport() when the tree held no live note, or with the reason of the failure (the
// first note that could not be written ends the export).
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
    QTimer m_timer;
    QFutureWatcher<QString> m_archive;
    std::shared_ptr<std::atomic_bool> m_stop;
    bool m_running = false;
    bool m_nothing = false;
    bool m_cancel = false;
};
