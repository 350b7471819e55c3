#include "file_center/file_center_service_impl.h"

#include "cloud/cloud_api.h"
#include "file_center/file_center.h"
#include "file_center/file_drop_targets.h"
#include "file_center/file_manager_table.h"
#include "file_center/file_sync_center.h"
#include "store/note_machine.h"

FileCenterServiceImpl::FileCenterServiceImpl(std::shared_ptr<CloudApi> api)
    : m_api(std::move(api))
{
}

FileCenterServiceImpl::~FileCenterServiceImpl() = default;

FileCenter &FileCenterServiceImpl::center(NoteMachine &notes)
{
    if (!m_center || &m_center->notes() != &notes)
        m_center = std::make_unique<FileCenter>(notes, m_api);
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
    FileCenterService::setIsFileCenter(notes);
    if (notes.isFileCenter) {
        notes.fileCenterFolder.clear();
        center(notes).updateFileCenter(false);
    } else {
        notes.refresh();
    }
}

bool FileCenterServiceImpl::isFileCenterSyncing(const NoteMachine &notes) const
{
    return notes.isFileCenterBusy;
}

std::shared_ptr<FileCenterServiceImpl> makeFileCenterService(const std::shared_ptr<CloudApi> &api)
{
    auto service = std::make_shared<FileCenterServiceImpl>(api);
    if (api) {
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
