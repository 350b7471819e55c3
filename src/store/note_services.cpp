/*
 * Default services: downloads fail through the event loop, imported text gets block breaks.
 */
#include "store/note_services.h"

#include <QTimer>

void NoDownloadQueue::download(const QUrl &, const QString &, std::function<void(bool)> done)
{
    QTimer::singleShot(0, [done = std::move(done)] { done(false); });
}

QByteArray ImportedTextReader::noteText(QByteArray fileText) const
{
    if (fileText.contains('\r')) {
        // Pairs go first; otherwise a blank line would become four newlines.
        fileText.replace("\r\n\r\n", "\n\n");
        fileText.replace("\r\n", "\n\n");
    }
    return fileText;
}
