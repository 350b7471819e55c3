#pragma once

#include "workspace/file_center_service.h"

#include <QPointer>

#include <memory>

class CloudApi;
class FileCenter;

// The workspace's file sync centre: one FileCenter over the store and the cloud client, its
// pane, attachment table and drop zone, the pass and the watcher.
class FileCenterServiceImpl final : public FileCenterService
{
public:
    explicit FileCenterServiceImpl(std::shared_ptr<CloudApi> api);
    ~FileCenterServiceImpl() override;

    // The centre of `notes` (made on first use).
    FileCenter &center(NoteMachine &notes);

    void attach(WorkspaceContext *context) override;
    QWidget *createFileSyncCenter(WorkspaceContext &, bool isPhone, bool isPad, int width, int height,
                                  QWidget *parent) override;
    QWidget *createFileManagerTable(WorkspaceContext &, QWidget *parent) override;
    QWidget *createDragTarget(WorkspaceContext &, QWidget *child, int width, int height,
                              QWidget *parent) override;
    void disposeFileCenterWatcher(std::function<void()> done) override;
    void initFileCenterWatcher(NoteMachine &) override;
    void setIsSyncCenter(NoteMachine &, std::function<void()> done) override;
    void setIsFileManager(NoteMachine &, std::function<void()> done) override;
    void setIsFileCenter(NoteMachine &notes) override;
    [[nodiscard]] bool isFileCenterSyncing(const NoteMachine &) const override;

private:
    std::shared_ptr<CloudApi> m_api;
    std::unique_ptr<FileCenter> m_center;
    QPointer<WorkspaceContext> m_context;
};

// Installs the file sync centre into the workspace services and the cloud client's pass at the
// end of a synchronisation.
std::shared_ptr<FileCenterServiceImpl> makeFileCenterService(const std::shared_ptr<CloudApi> &api);
