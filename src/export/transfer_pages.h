#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class BatchExport;
class BatchImport;
class ExportPlatform;
class QProgressDialog;
class WorkspaceContext;

// The page of the route "/export": exports every live note of the tree as Markdown or text files
// in folders that mirror the tree, packs them into "export.zip" and offers it for saving. A
// progress dialog shows the notes written and can cancel; a second press while an export runs
// does nothing.
class ExportPage : public QWidget
{
    Q_OBJECT
public:
    ExportPage(WorkspaceContext &workspace, std::shared_ptr<ExportPlatform> platform, QWidget *parent = nullptr);
    ~ExportPage() override;

    // Starts the export ("md" or "txt"), as the two buttons do.
    void exportFiles(const QString &type);
    [[nodiscard]] BatchExport *running() const { return m_job; }

private:
    void finished(const QString &error);

    WorkspaceContext &m_workspace;
    std::shared_ptr<ExportPlatform> m_platform;
    BatchExport *m_job = nullptr;
    QPointer<QProgressDialog> m_progress;
    // Where the running export's archive goes (chosen before it starts).
    QString m_target;
};

// The page of the route "/import": imports chosen Markdown and text files as root notes, or a
// chosen folder tree with its resource files. A progress dialog counts the files and can cancel;
// files that were skipped are reported. After an import the index is saved, the lists refresh,
// the full cloud synchronisation runs and the page closes.
class ImportPage : public QWidget
{
    Q_OBJECT
public:
    ImportPage(WorkspaceContext &workspace, std::shared_ptr<ExportPlatform> platform, QWidget *parent = nullptr);
    ~ImportPage() override;

    // "directory" or "files", as the two buttons do.
    void importFiles(const QString &mode);
    [[nodiscard]] BatchImport *importer() const { return m_import; }

private:
    void importSuccess();

    WorkspaceContext &m_workspace;
    std::shared_ptr<ExportPlatform> m_platform;
    BatchImport *m_import = nullptr;
    QPointer<QProgressDialog> m_progress;
};
