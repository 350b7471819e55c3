#include "workspace/cloud_sync_service.h"

#include "store/entity.h"
#include "store/note_machine.h"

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
    done(unavailable(), nullptr);
}

void CloudSyncService::setIsUpdating(NoteMachine &machine, bool updating)
{
    machine.isUpdating = updating;
    machine.refresh();
}
