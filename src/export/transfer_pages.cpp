/*
 * Puts batch export and batch import on two pages that share a column of tips and buttons and a
 * progress dialog. A button asks for a target or source, then a job object does the work while its
 * signals drive the dialog. Export makes a new job for each run and copies the finished archive to
 * the chosen path; import keeps one job for the life of the page and leaves the page afterwards.
 * Both finish handlers disconnect the dialog from the job before closing it, because closing
 * counts as a cancel.
 */
#include "export/transfer_pages.h"

#include "export/batch_export.h"
#include "export/batch_import.h"
#include "export/export_files.h"
#include "export/export_platform.h"
#include "export/note_export.h"
#include "l10n/s.h"
#include "store/device.h"
#include "store/note_machine.h"
#include "workspace/back_title_bar.h"
#include "workspace/cloud_sync_service.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_ui.h"

#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The column of tips and the two buttons both pages show.
QWidget *buildColumn(QWidget *page, const QStringList &tips, QPushButton *first, QPushButton *second)
{
    auto *column = new QWidget(page);
    column->setObjectName(QStringLiteral("transferColumn"));
    const bool phone = Device::info().value(QStringLiteral("type")).toString() == QLatin1String("Phone");
    // On a phone the column is left free to follow the page's width.
    if (!phone)
        column->setFixedWidth(400);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 24, 0, 24);
    layout->setSpacing(12);
    auto *heading = new QLabel(S::current().importTip1(), column);
    heading->setObjectName(QStringLiteral("transferHeading"));
    heading->setWordWrap(true);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    for (const QString &tip : tips) {
        auto *label = new QLabel(tip, column);
        label->setWordWrap(true);
        // Plain text keeps characters that look like markup in a tip visible as they are.
        label->setTextFormat(Qt::PlainText);
        layout->addWidget(label);
    }
    for (QPushButton *button : {first, second}) {
        // The buttons arrive without a parent; from here on the column owns them.
        button->setParent(column);
        button->setMinimumHeight(36);
        layout->addWidget(button);
    }
    first->setDefault(true);
    layout->addStretch(1);
    return column;
}

QVBoxLayout *pageLayout(QWidget *page, const QString &title, WorkspaceContext &workspace)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The callback keeps this address, so the workspace must outlive the page.
    WorkspaceContext *context = &workspace;
    layout->addWidget(new BackTitleBar(title, [context] { context->ui().popRoute(); }, page));
    return layout;
}

QProgressDialog *progressDialog(QWidget *page, const QString &label)
{
    // A range of 0 to 0 shows a busy bar. Export sets a real maximum with its first progress
    // signal, while import only changes the label.
    auto *dialog = new QProgressDialog(label, S::current().cancel(), 0, 0, page);
    dialog->setObjectName(QStringLiteral("transferProgress"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumDuration(300);
    // Without these two the dialog would close or reset itself on reaching the maximum, while the
    // finish handler still has work to do.
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    // Closing also deletes the dialog, so whoever keeps it across events needs a guarded pointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    return dialog;
}

} // namespace

// ---- Export ----

ExportPage::ExportPage(WorkspaceContext &workspace, std::shared_ptr<ExportPlatform> platform, QWidget *parent)
    : QWidget(parent)
    , m_workspace(workspace)
    , m_platform(platform ? std::move(platform) : std::make_shared<ExportPlatform>())
{
    setObjectName(QStringLiteral("page/export"));
    const S &s = S::current();
    QVBoxLayout *layout = pageLayout(this, s.exportBatch(), workspace);
    QStringList tips = {s.exportTip21(), s.exportTip22()};
    auto *markdown = new QPushButton(s.exportTip24());
    markdown->setObjectName(QStringLiteral("exportMarkdown"));
    auto *text = new QPushButton(s.exportTip25());
    text->setObjectName(QStringLiteral("exportTxt"));
    connect(markdown, &QPushButton::clicked, this, [this] { exportFiles(QStringLiteral("md")); });
    connect(text, &QPushButton::clicked, this, [this] { exportFiles(QStringLiteral("txt")); });
    layout->addWidget(buildColumn(this, tips, markdown, text), 1, Qt::AlignHCenter);
}

ExportPage::~ExportPage() = default;

void ExportPage::exportFiles(const QString &type)
{
    // One export at a time: m_job stays set from here until finished() takes it.
    if (m_job)
        return;
    const S &s = S::current();
    // Where the archive goes is asked first (when there is anything to export); the export runs
    // after that, behind its progress.
    if (!planBatchExport(m_workspace.notes(), s.untitled()).isEmpty()) {
        m_target = chooseExportPath(*m_platform, this, QStringLiteral("export.zip"), QStringLiteral("zip"));
        // No path means the choice was dismissed: the user is told and no job is created.
        if (m_target.isEmpty()) {
            m_workspace.ui().toast(this, s.exportTip11(), ToastKind::Warning, 3000);
            return;
        }
    }
    // With nothing planned the job is still started, without a target. finished() then ends
    // quietly when the job reports nothingToExport().
    m_job = new BatchExport(m_workspace.notes(), type, s.untitled(), this);
    m_progress = progressDialog(this, s.exportTip16());
    // Progress can still arrive after the dialog has been closed and deleted, and the guarded
    // pointer turns that into a no-op.
    QPointer<QProgressDialog> progress = m_progress;
    BatchExport *job = m_job;
    connect(m_progress, &QProgressDialog::canceled, job, &BatchExport::cancel);
    connect(m_job, &BatchExport::progress, this, [progress](int done, int total) {
        if (!progress)
            return;
        progress->setMaximum(total);
        progress->setValue(done);
    });
    connect(m_job, &BatchExport::finished, this, &ExportPage::finished);
    // Started only after all connections are made, so no signal is missed.
    m_job->start();
}

void ExportPage::finished(const QString &error)
{
    // Clearing the member first lets a new export begin, while the local pointer serves the rest
    // of this method.
    BatchExport *job = std::exchange(m_job, nullptr);
    // Closing the progress dialog reports a cancel; the export has ended already.
    if (m_progress) {
        disconnect(m_progress, nullptr, job, nullptr);
        m_progress->close();
    }
    // Deferred, since this runs in the job's own signal and its results and archive path are read
    // below.
    job->deleteLater();
    // Taken out of the member so that a later run with nothing to export doesn't inherit an old
    // path.
    const QString target = std::exchange(m_target, QString());
    const S &s = S::current();
    if (job->nothingToExport())
        return;
    // Checked before the error, so a cancelled export is reported as such and nothing is copied to
    // the target.
    if (job->wasCancelled()) {
        m_workspace.ui().toast(this, s.exportTip11(), ToastKind::Warning, 3000);
        return;
    }
    // The "Error: " prefix marks failure here and in what copyExportTo() returns. Any other return
    // value counts as success, and a failed export skips the copy.
    QString result = error.isEmpty() ? QString() : QStringLiteral("Error: ") + error;
    if (result.isEmpty()) {
        result = copyExportTo(job->work().archivePath(), target);
        if (!result.startsWith(QLatin1String("Error: ")))
            result = QStringLiteral("SUCCESS");
    }
    if (result == QLatin1String("SUCCESS"))
        m_workspace.ui().toast(this, s.exportTip15(), ToastKind::Success, 3000);
    else
        m_workspace.ui().toast(this, s.exportTip14() + QStringLiteral(": ") + result, ToastKind::Error, 3000);
}

// ---- Import ----

ImportPage::ImportPage(WorkspaceContext &workspace, std::shared_ptr<ExportPlatform> platform, QWidget *parent)
    : QWidget(parent)
    , m_workspace(workspace)
    , m_platform(platform ? std::move(platform) : std::make_shared<ExportPlatform>())
{
    setObjectName(QStringLiteral("page/import"));
    const S &s = S::current();
    QVBoxLayout *layout = pageLayout(this, s.importBatch(), workspace);
    auto *folder = new QPushButton(s.importTip6());
    folder->setObjectName(QStringLiteral("importFolder"));
    auto *files = new QPushButton(s.importTip7());
    files->setObjectName(QStringLiteral("importFiles"));
    connect(folder, &QPushButton::clicked, this, [this] { importFiles(QStringLiteral("directory")); });
    connect(files, &QPushButton::clicked, this, [this] { importFiles(QStringLiteral("files")); });
    layout->addWidget(buildColumn(this, {s.importTip2(), s.importTip4(), s.importTip5()}, folder, files), 1,
                      Qt::AlignHCenter);
}

ImportPage::~ImportPage() = default;

void ImportPage::importFiles(const QString &mode)
{
    // The import object outlives its runs, so its running state is asked rather than the pointer.
    if (m_import && m_import->isRunning())
        return;
    QString folder;
    QStringList files;
    if (mode == QLatin1String("directory")) {
        folder = m_platform->chooseImportFolder(this);
        // A dismissed dialog ends quietly here, unlike in export.
        if (folder.isEmpty())
            return;
    } else {
        files = m_platform->chooseImportFiles(this);
        if (files.isEmpty())
            return;
    }
    // Created and connected once. Connecting on every run would call importSuccess() twice after
    // the second import, three times after the third.
    if (!m_import) {
        m_import = new BatchImport(m_workspace.notes(), this);
        connect(m_import, &BatchImport::finished, this, &ImportPage::importSuccess);
        connect(m_import, &BatchImport::progress, this, [this](int steps) {
            // The member is read when the signal arrives, so this one connection serves the dialog
            // of whichever run is active.
            if (m_progress)
                m_progress->setLabelText(QStringLiteral("%1 (%2)").arg(S::current().importBatch()).arg(steps));
        });
    }
    m_progress = progressDialog(this, S::current().importBatch());
    // Made for each run, because each has a new dialog; the connection disappears with it.
    connect(m_progress, &QProgressDialog::canceled, m_import, &BatchImport::cancel);
    // Exactly one source is filled at this point, since an empty choice has already returned.
    if (folder.isEmpty())
        m_import->importFiles(files);
    else
        m_import->importFolder(folder);
}

// Runs at the end of every import, cancelled ones included; the report tells them apart.
void ImportPage::importSuccess()
{
    if (m_progress) {
        disconnect(m_progress, nullptr, m_import, nullptr);
        m_progress->close();
    }
    const BatchImport::Report &report = m_import->report();
    WorkspaceUi &ui = m_workspace.ui();
    // What happened, in the window's language: a cancelled import keeps what it imported so far.
    if (report.cancelled)
        ui.toast(this, S::current().importCancelled(report.notes), ToastKind::Warning, 3000);
    else
        ui.toast(this, S::current().importCompleted(), ToastKind::Success, 3000);
    // Shown in addition to the result. With three skipped entries the text gives the count 3, the
    // first entry and an ellipsis for the rest.
    if (!report.skipped.isEmpty()) {
        QString text = S::current().importSkipped(int(report.skipped.size())) + QLatin1Char(' ') + report.skipped.first();
        if (report.skipped.size() > 1)
            text += QStringLiteral(" …");
        ui.toast(this, text, ToastKind::Warning, 3000, true);
    }
    // The synchronisation may answer after the page is gone, so the callback checks this guard
    // before touching the route. Without it, a late answer could pop whatever page is open by
    // then.
    QPointer<ImportPage> self(this);
    WorkspaceContext *workspace = &m_workspace;
    // Signed out there is nothing to synchronise: the sync would only answer "Please log in
    // first" as an error toast over the one that reports the import done.
    if (!workspace->cloud().isLogin(workspace->notes())) {
        // Leaves at once, as no callback will come to do it.
        workspace->ui().popRoute();
        return;
    }
    workspace->cloud().commonDataInit(workspace->notes(), this, [self, workspace] {
        if (self)
            workspace->ui().popRoute();
    });
}

#include "moc_transfer_pages.cpp"
