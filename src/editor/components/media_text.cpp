/*
 * Turns seconds and attachment references into the short texts shown by media blocks.
 */
#include "editor/components/media_text.h"

#include <QStringList>

#include <cmath>

QString formatDuration(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    // 3725 seconds give 1 hour, 62 % 60 = 2 minutes and 5 seconds: "1:02:05".
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString positionText(double seconds)
{
    const QString text = formatDuration(qint64(std::floor(std::max(0.0, seconds))));
    return text == QLatin1String("0:00:00") ? QString() : text;
}

QString attachmentSizeText(const QString& reference, const std::function<bool(const QString&)>& isOnFileHost)
{
    const QStringList parts = reference.split(QStringLiteral("||"));
    // Without a host check, a two-part reference is accepted.
    if (parts.size() != 3 && !(parts.size() == 2 && !(isOnFileHost && isOnFileHost(parts.at(1)))))
        return QString();
    bool ok = false;
    const qlonglong bytes = parts.at(1).toLongLong(&ok);
    if (!ok || bytes < 0)
        return QString();
    // 1572864 bytes / 1024 / 1024 = 1.5, shown as "1.50MB".
    return QString::number(double(bytes) / 1024.0 / 1024.0, 'f', 2) + QStringLiteral("MB");
}
