#pragma once

#include "workspace/cloud_sync_service.h"

#include <memory>

class CloudApi;

// The workspace's way to the cloud: the sign-in state, the profile call, logout and account
// deletion, the profile picture and the cloud sync button, over the store's CloudApi. The full
// synchronisation and the change timer are not part of it yet (the defaults).
class WorkspaceCloud final : public CloudSyncService
{
public:
    explicit WorkspaceCloud(std::shared_ptr<CloudApi> api);

    [[nodiscard]] CloudApi &api() const { return *m_api; }

    [[nodiscard]] bool isLogin(const NoteMachine &notes) const override;
    [[nodiscard]] bool isEncryptOpen(const NoteMachine &notes) const override;
    void getUserInfoApi(NoteMachine &notes, ResultHandler done) override;
    QWidget *createCloudSyncButton(WorkspaceContext &context, QWidget *parent) override;
    QWidget *createAvatar(WorkspaceContext &context, const QString &reference, int size, QWidget *parent) override;
    void logout(NoteMachine &notes, bool isNeedClean, std::function<void()> done) override;
    void deleteUserApi(NoteMachine &notes, ResultHandler done) override;

private:
    std::shared_ptr<CloudApi> m_api;
};

// The page of a cloud route ("/login", "/quilp", "/account", "/password", "/avatar", "/info"),
// or null for another name. The application's router and the tests build pages here.
QWidget *createCloudPage(const QString &route, WorkspaceContext &context, CloudApi &api);
