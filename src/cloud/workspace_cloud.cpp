#include "cloud/workspace_cloud.h"

#include "cloud/account_pages.h"
#include "cloud/avatar_page.h"
#include "cloud/avatar_view.h"
#include "cloud/cloud_api.h"
#include "cloud/login_page.h"
#include "cloud/quilp_page.h"
#include "l10n/s.h"
#include "store/note_machine.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_ui.h"

#include <QToolButton>

WorkspaceCloud::WorkspaceCloud(std::shared_ptr<CloudApi> api)
    : m_api(std::move(api))
{
}

bool WorkspaceCloud::isLogin(const NoteMachine &notes) const
{
    return CloudApi::isLogin(notes);
}

bool WorkspaceCloud::isEncryptOpen(const NoteMachine &notes) const
{
    const QVariantMap &info = notes.userInfo;
    if (!info.value(QStringLiteral("cloud")).toBool())
        return false;
    return !info.value(QStringLiteral("cloudSyncEncryptEnabled")).toBool() || !notes.md5key.isEmpty();
}

void WorkspaceCloud::getUserInfoApi(NoteMachine &notes, ResultHandler done)
{
    m_api->getUserInfoApi(notes, std::move(done));
}

QWidget *WorkspaceCloud::createCloudSyncButton(WorkspaceContext &context, QWidget *parent)
{
    QWidget *button = CloudSyncService::createCloudSyncButton(context, parent);
    // Until synchronisation runs here, the button leads to the account and cloud page.
    if (auto *tool = qobject_cast<QToolButton *>(button)) {
        QObject::disconnect(tool, &QToolButton::clicked, nullptr, nullptr);
        QObject::connect(tool, &QToolButton::clicked, tool, [&context] { context.ui().pushNamed(QStringLiteral("/quilp")); });
    }
    return button;
}

QWidget *WorkspaceCloud::createAvatar(WorkspaceContext &context, const QString &reference, int size, QWidget *parent)
{
    NoteMachine &notes = context.notes();
    const bool profile = reference == notes.userInfo.value(QStringLiteral("avatar")).toString();
    return new AvatarView(notes, reference, size, profile, parent);
}

void WorkspaceCloud::logout(NoteMachine &notes, bool isNeedClean, std::function<void()> done)
{
    m_api->logout(notes, false, isNeedClean, std::move(done));
}

void WorkspaceCloud::deleteUserApi(NoteMachine &notes, ResultHandler done)
{
    m_api->deleteUserApi(notes, std::move(done));
}

QWidget *createCloudPage(const QString &route, WorkspaceContext &context, CloudApi &api)
{
    if (route == QLatin1String("/login"))
        return new LoginPage(context, api);
    if (route == QLatin1String("/quilp"))
        return new QuilpPage(context, api);
    if (route == QLatin1String("/account"))
        return new AccountPage(context, api);
    if (route == QLatin1String("/password"))
        return new PasswordPage(context, api);
    if (route == QLatin1String("/avatar"))
        return new AvatarPage(context, api);
    if (route == QLatin1String("/info"))
        return new UserInfoPage(context, api);
    return nullptr;
}
