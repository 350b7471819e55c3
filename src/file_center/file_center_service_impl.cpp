/*
 * Connects the workspace and the cloud client to one lazily made FileCenter. Panes, tables, drop
 * zones and passes obtain it through center(), which makes it on first use and replaces it when
 * another NoteMachine is given. Its failure signals become toasts on the attached context.
 * makeFileCenterService() also hooks the service into the cloud client, whose pass then runs
 * through the same centre.
 */
#include "file_center/file_center_service_impl.h"

#include "cloud/cloud_api.h"
#include "file_center/file_center.h"
#include "file_center/file_drop_targets.h"
#include "file_center/file_manager_table.h"
#include "file_center/file_sync_center.h"
#include "l10n/s.h"
#include "store/note_machine.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_ui.h"

FileCenterServiceImpl::FileCenterServiceImpl(std::shared_ptr<CloudApi> api)
    : m_api(std::move(api))
{
}

// Defined here, where FileCenter is a complete type, as destroying the unique_ptr requires; the
// header only declares it.
FileCenterServiceImpl::~FileCenterServiceImpl() = default;

void FileCenterServiceImpl::attach(WorkspaceContext *context)
{
    m_context = context;
}

FileCenter &FileCenterServiceImpl::center(NoteMachine &notes)
{
    // Compared by address. A different NoteMachine destroys the previous centre, so a reference
    // returned earlier is valid only until then.
    if (!m_center || &m_center->notes() != &notes) {
        m_center = std::make_unique<FileCenter>(notes, m_api);
        // What keeps files from the cloud is told wherever the user is, the pane open or not.
        auto tell = [this](const QString &text, ToastKind kind) {
            if (m_context)
                m_context->ui().toast(m_context->toastAnchor, text, kind, 3000);
        };
        // The centre is sender and receiver, so its connections end with it and a replacement
        // starts with just its own.
        QObject::connect(m_center.get(), &FileCenter::uploadFailed, m_center.get(),
                         [tell](const QString &relative, const QString &) {
                             tell(S::currentOrEnglish().fileUploadRetry(relative), ToastKind::Error);
                         });
        QObject::connect(m_center.get(), &FileCenter::namesNotSynced, m_center.get(), [tell](const QStringList &names) {
            tell(S::currentOrEnglish().fileNamesNotSynced(names.join(QStringLiteral(", "))), ToastKind::Warning);
        });
    }
    return *m_center;
}

QWidget *FileCenterServiceImpl::createFileSyncCenter(WorkspaceContext &context, bool isPhone, bool isPad,
                                                     int width, int height, QWidget *parent)
{
    return new FileSyncCenter(context, center(context.notes()), isPhone, isPad, width, height, parent);
}

QWidget *FileCenterServiceImpl::createFileManagerTable(WorkspaceContext &context, QWidget *parent)
{
    return new FileManagerTable(context, center(context.notes()), parent);
}

QWidget *FileCenterServiceImpl::createDragTarget(WorkspaceContext &context, QWidget *child, int width,
                                                 int height, QWidget *parent)
{
    return new FileCenterDragTarget(context, center(context.notes()), child, width, height, parent);
}

void FileCenterServiceImpl::disposeFileCenterWatcher(std::function<void()> done)
{
    // Does not go through center(), so stopping the watcher never creates a centre. `done` runs
    // before this returns, even when there was nothing to stop.
    if (m_center)
        m_center->disposeFileCenterWatcher();
    if (done)
        done();
}

void FileCenterServiceImpl::initFileCenterWatcher(NoteMachine &notes)
{
    center(notes).initFileCenterWatcher();
}

void FileCenterServiceImpl::setIsSyncCenter(NoteMachine &notes, std::function<void()> done)
{
    center(notes).updateFileCenter(false, std::move(done));
}

void FileCenterServiceImpl::setIsFileManager(NoteMachine &notes, std::function<void()> done)
{
    center(notes).updateFileManager(std::move(done));
}

void FileCenterServiceImpl::setIsFileCenter(NoteMachine &notes)
{
    // The base class goes first, because the flag tested next is read after its call.
    FileCenterService::setIsFileCenter(notes);
    if (notes.isFileCenter) {
        // Cleared before the update starts, so the pass begins with no folder selected in `notes`.
        notes.fileCenterFolder.clear();
        center(notes).updateFileCenter(false);
    } else {
        notes.refresh();
    }
}

bool FileCenterServiceImpl::isFileCenterSyncing(const NoteMachine &notes) const
{
    // Reads the flag on `notes` itself, so asking neither creates nor replaces a centre.
    return notes.isFileCenterBusy;
}

std::shared_ptr<FileCenterServiceImpl> makeFileCenterService(const std::shared_ptr<CloudApi> &api)
{
    auto service = std::make_shared<FileCenterServiceImpl>(api);
    // Without a cloud client there is nothing to hook into, and the service is returned as it is.
    if (api) {
        // The service holds the client and the client holds this callback; a shared pointer here
        // would form a cycle that keeps both alive.
        std::weak_ptr<FileCenterServiceImpl> weak = service;
        api->fileCenterPass = [weak](NoteMachine &notes, std::function<void()> done) {
            if (const auto live = weak.lock())
                live->center(notes).updateFileCenter(true, std::move(done));
            else if (done)
                done();
        };
    }
    return service;
}
