#include "store/note_services.h"

#include <QTimer>

void NoDownloadQueue::download(const QUrl &, const QString &, std::function<void(bool)> done)
{
    QTimer::singleShot(0, [done = std::move(done)] { done(false); });
}

QString ImportedTextReader::noteText(const QString &fileText) const
{
    QString text = fileText;
    text.replace(QStringLiteral("\r\n\r\n"), QStringLiteral("\n\n"));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n\n"));
    return text;
}
