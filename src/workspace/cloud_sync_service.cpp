/*
 * Supplies the default answers for a workspace without a cloud account. The calls contact no
 * server and run their handlers before returning, so a caller's continuation executes inside its
 * own call. setIsUpdating() is the exception among them: it really changes the store's state. The
 * widget factories return ordinary child widgets owned by the given parent.
 */
#include "workspace/cloud_sync_service.h"

#include "store/entity.h"
#include "store/note_machine.h"
#include "l10n/s.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_icons.h"
#include "workspace/workspace_ui.h"

#include <QPainter>
#include <QToolButton>

namespace {
QVariantMap unavailable()
{
    return {{QStringLiteral("status"), QStringLiteral("ERROR")}};
}
} // namespace

CloudSyncService::~CloudSyncService() = default;

void CloudSyncService::getUserInfoApi(NoteMachine &, ResultHandler done)
{
    done(unavailable());
}

// Reports completion straight away so that whatever waits for the synchronisation can go on;
// `done` must not be empty.
void CloudSyncService::commonDataInit(NoteMachine &, QWidget *, std::function<void()> done)
{
    done();
}

void CloudSyncService::checkDockApi(NoteMachine &, const QString &, qint64, ResultHandler done)
{
    done(unavailable());
}

void CloudSyncService::getDockNewApi(NoteMachine &, const QString &, FetchHandler done)
{
    // The note is null along with the error status, so handlers have to check the status before
    // using it.
    done(unavailable(), nullptr);
}

void CloudSyncService::setIsUpdating(NoteMachine &machine, bool updating)
{
    machine.isUpdating = updating;
    // The flag is a plain field, so this call is what tells listeners about it.
    machine.refresh();
}

QWidget *CloudSyncService::createCloudSyncButton(WorkspaceContext &context, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("cloudSyncButton"));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(46, 30);
    button->setIconSize(QSize(26, 26));
    // Read once, at creation: a button already on screen keeps its icon and tooltip, and showing a
    // new state takes a new button.
    const bool open = isEncryptOpen(context.notes());
    const QColor tint = button->palette().color(QPalette::ButtonText);
    button->setIcon(workspaceIcon(open ? WorkspaceIcon::Cloud : WorkspaceIcon::CloudOff, tint, 26));
    button->setToolTip(open ? S::current().cloudTips() : S::current().cloudOpen());
    // The context is captured by reference and must outlive the button; the connection itself ends
    // with the button.
    QObject::connect(button, &QToolButton::clicked, button, [&context, button] {
        context.ui().toast(button, QStringLiteral("not available"), ToastKind::Warning, 3000);
    });
    return button;
}

namespace {
// The placeholder picture in a circle.
class PlaceholderAvatar final : public QWidget
{
public:
    PlaceholderAvatar(int size, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("avatar"));
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xFFBDBDBD));
        p.drawEllipse(rect());
        // The figure is inset by 2 on each side, so an avatar of size 40 gets a 36-pixel icon
        // inside its circle.
        paintWorkspaceIcon(p, WorkspaceIcon::Person, QRectF(rect()).adjusted(2, 2, -2, -2), Qt::white);
    }
};
} // namespace

QWidget *CloudSyncService::createAvatar(WorkspaceContext &, const QString &, int size, QWidget *parent)
{
    return new PlaceholderAvatar(size, parent);
}

// The clean flag is ignored, so no local notes are removed here, and `done` may be empty.
void CloudSyncService::logout(NoteMachine &, bool, std::function<void()> done)
{
    if (done)
        done();
}

void CloudSyncService::deleteUserApi(NoteMachine &, ResultHandler done)
{
    // Unlike unavailable(), this answer carries a "msg" beside the status.
    if (done)
        done({{QStringLiteral("status"), QStringLiteral("ERROR")}, {QStringLiteral("msg"), QStringLiteral("not available")}});
}
