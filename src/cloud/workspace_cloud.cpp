/*
 * Joins one workspace to the cloud service by handing account and sync calls on to a shared
 * CloudApi and by building the cloud widgets and pages. attach() installs callbacks in that api:
 * one holds back a record while the editor has pending edits, the other reloads the editor after
 * the open note was replaced. Toasts and the file watcher need an attached context and are left
 * out without one. The callbacks are removed on detaching and in the destructor, as the api is
 * shared and can outlive this object.
 */
#include "cloud/workspace_cloud.h"

#include "cloud/sync_crypto.h"

#include "cloud/account_pages.h"
#include "cloud/avatar_page.h"
#include "cloud/avatar_view.h"
#include "cloud/change_timer.h"
#include "cloud/cloud_sync_button.h"
#include "cloud/cloud_api.h"
#include "cloud/cloud_texts.h"
#include "cloud/login_page.h"
#include "cloud/quilp_page.h"
#include "cloud/secret_page.h"
#include "l10n/s.h"
#include "editor/page/editor_machine.h"
#include "editor/page/note_auto_save.h"
#include "store/entity.h"
#include "store/note_machine.h"
#include "workspace/file_center_service.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_ui.h"

#include <QTimer>

// m_timer is built from *m_api, so `api` must not be null and m_api has to be declared before
// m_timer, as members are initialised in the order of their declaration.
WorkspaceCloud::WorkspaceCloud(std::shared_ptr<CloudApi> api)
    : m_api(std::move(api))
    , m_timer(std::make_unique<ChangeTimer>(*m_api))
{
}

WorkspaceCloud::~WorkspaceCloud()
{
    // currentReplaced holds a plain pointer to the change timer, which goes away with this object,
    // so it must not stay callable in the api.
    m_api->mayReplaceCurrent = nullptr;
    m_api->currentReplaced = nullptr;
}

void WorkspaceCloud::attach(WorkspaceContext *context)
{
    m_context = context;
    if (!context) {
        QObject::disconnect(m_refusedConnection);
        m_api->mayReplaceCurrent = nullptr;
        m_api->currentReplaced = nullptr;
        return;
    }
    QPointer<WorkspaceContext> ctx(context);
    ChangeTimer *timer = m_timer.get();
    // Said once, when the keyring first refuses a secret (the login, a sync key, the AI key).
    QObject::disconnect(m_refusedConnection);
    // The old connection is dropped just before, or attaching twice would show the toast twice.
    m_refusedConnection = QObject::connect(&context->notes(), &NoteMachine::credentialsRefused, context, [ctx] {
        if (ctx && ctx->toastAnchor)
            ctx->ui().toast(ctx->toastAnchor, CloudTexts::credentialsForSessionOnly(), ToastKind::Warning, 5000);
    });
    // A record for the open note waits while the editor holds edits not saved yet.
    m_api->mayReplaceCurrent = [ctx](const QString &) { return !ctx || !ctx->editor().autoSave().isPending(); };
    // The editor shows what the synchronisation brought, and its next save starts from it.
    m_api->currentReplaced = [ctx, timer](const std::shared_ptr<Entity> &note) {
        if (!ctx)
            return;
        timer->forget();
        ctx->editor().setIsInit();
        QTimer::singleShot(ctx->delays.switchMs, ctx.data(), [ctx, note] {
            if (!ctx)
                return;
            // The open note may have changed during the delay. If A was replaced but B is open by
            // now, the pointers differ, the editor is not reloaded and only reInitDone(false)
            // follows the earlier setIsInit(). A null `note` skips the comparison and reloads
            // whatever is current.
            const std::shared_ptr<Entity> current = ctx->notes().curEntity;
            if (note && current != note) {
                ctx->editor().reInitDone(false);
                return;
            }
            ctx->editor().reInit(current);
            ctx->editor().reInitDone();
        });
    };
}

bool WorkspaceCloud::isLogin(const NoteMachine &notes) const
{
    // A known account without a token (the keyring did not keep it) is signed out: nothing can
    // reach the service until the user signs in again.
    return CloudApi::isLogin(notes) && !CloudApi::getToken(notes).isEmpty();
}

bool WorkspaceCloud::isEncryptOpen(const NoteMachine &notes) const
{
    return SyncCrypto::isEncryptOpen(notes);
}

void WorkspaceCloud::getUserInfoApi(NoteMachine &notes, ResultHandler done)
{
    m_api->getUserInfoApi(notes, std::move(done));
}

QWidget *WorkspaceCloud::createCloudSyncButton(WorkspaceContext &context, QWidget *parent)
{
    return new CloudSyncButton(context, *m_api, parent);
}

void WorkspaceCloud::commonDataInit(NoteMachine &notes, QWidget *context, std::function<void()> done)
{
    // Both are guarded because the run may report after the view or the workspace is gone. `done`
    // is passed on without such a guard, so it must cope with that itself.
    QPointer<QWidget> anchor(context);
    QPointer<WorkspaceContext> ctx(m_context);
    m_api->commonDataInit(
        notes,
        [anchor, ctx](const QString &text, bool success) {
            // Only while the view that started the run is still there.
            if (!anchor || !ctx)
                return;
            ctx->ui().toast(anchor, text, success ? ToastKind::Success : ToastKind::Error, 3000);
        },
        std::move(done));
}

void WorkspaceCloud::checkDockApi(NoteMachine &notes, const QString &id, qint64 updateTime, ResultHandler done)
{
    m_api->checkDockApi(notes, id, updateTime, std::move(done));
}

void WorkspaceCloud::getDockNewApi(NoteMachine &notes, const QString &id, FetchHandler done)
{
    m_api->getDockNewApi(notes, id, std::move(done));
}

void WorkspaceCloud::setIsUpdating(NoteMachine &notes, bool updating)
{
    CloudApi::setIsUpdating(notes, updating);
}

void WorkspaceCloud::initCurrentEntityUpdateCheck(NoteMachine &notes, EditorMachine &editor)
{
    // The timer starts even without a context; only the file watcher depends on one.
    if (m_context)
        m_context->fileCenter().initFileCenterWatcher(notes);
    m_timer->start(notes, editor);
}

void WorkspaceCloud::closeUpdateCheck()
{
    m_timer->stop();
    if (m_context)
        m_context->fileCenter().disposeFileCenterWatcher([] {});
}

QWidget *WorkspaceCloud::createAvatar(WorkspaceContext &context, const QString &reference, int size, QWidget *parent)
{
    NoteMachine &notes = context.notes();
    // Compared once, at creation: a later change of the profile's avatar does not alter the flag
    // given to this view. An empty reference matches a profile without an avatar.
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

// The page is built without a parent, so the caller has to take ownership of it. Routes must match
// exactly; an unknown one, or "login" without its slash, gives null.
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
    if (route == QLatin1String("/secret"))
        return new SecretPage(context, api);
    return nullptr;
}
