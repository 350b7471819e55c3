#pragma once

#include "workspace/cloud_sync_service.h"

#include <QPointer>

#include <memory>

class ChangeTimer;
class CloudApi;
class LayerChangeCheck;

// The workspace's way to the cloud over the store's CloudApi: the sign-in state, the profile
// call, logout and account deletion, the profile picture, the cloud sync button, the full and
// per-note synchronisation and the change timer of the open note.
class WorkspaceCloud final : public CloudSyncService
{
public:
    explicit WorkspaceCloud(std::shared_ptr<CloudApi> api);
    ~WorkspaceCloud() override;

    [[nodiscard]] CloudApi &api() const { return *m_api; }
    [[nodiscard]] ChangeTimer &changeTimer() const { return *m_timer; }

    void attach(WorkspaceContext *context) override;
    [[nodiscard]] bool isLogin(const NoteMachine &notes) const override;
    [[nodiscard]] bool isEncryptOpen(const NoteMachine &notes) const override;
    void getUserInfoApi(NoteMachine &notes, ResultHandler done) override;
    void commonDataInit(NoteMachine &notes, QWidget *context, std::function<void()> done) override;
    void checkDockApi(NoteMachine &notes, const QString &id, qint64 updateTime, ResultHandler done) override;
    void getDockNewApi(NoteMachine &notes, const QString &id, FetchHandler done) override;
    void setIsUpdating(NoteMachine &notes, bool updating) override;
    void initCurrentEntityUpdateCheck(NoteMachine &notes, EditorMachine &editor) override;
    void closeUpdateCheck() override;
    QWidget *createCloudSyncButton(WorkspaceContext &context, QWidget *parent) override;
    QWidget *createAvatar(WorkspaceContext &context, const QString &reference, int size, QWidget *parent) override;
    void logout(NoteMachine &notes, bool isNeedClean, std::function<void()> done) override;
    void deleteUserApi(NoteMachine &notes, ResultHandler done) override;

private:
    std::shared_ptr<CloudApi> m_api;
    std::unique_ptr<ChangeTimer> m_timer;
    QPointer<WorkspaceContext> m_context;
    QMetaObject::Connection m_refusedConnection;
};

// The page of a cloud route ("/login", "/quilp", "/account", "/password", "/avatar", "/info",
// "/secret"),
// or null for another name. The application's router and the tests build pages here.
QWidget *createCloudPage(const QString &route, WorkspaceContext &context, CloudApi &api);
