#include "store/note_services.h"

#include <QTimer>

void NoDownloadQueue::download(const QUrl &, const QString &, std::function<void(bool)> done)
{
    QTimer::singleShot(0, [done = std::move(done)] { done(false); });
}
