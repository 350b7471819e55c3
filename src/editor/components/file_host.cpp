/*
 * Compares parsed host names rather than text, after reducing the configured domain to a bare
 * lower-case name without scheme or trailing dots.
 */
#include "editor/components/file_host.h"

#include <QUrl>

bool isOnFileHost(const QString& address, const QString& hostDomain)
{
    QString domain = hostDomain.trimmed().toLower();
    if (domain.startsWith(QLatin1String("https://")))
        domain = QUrl(domain).host();
    else if (domain.startsWith(QLatin1String("http://")))
        domain = QUrl(domain).host();
    while (domain.endsWith(QLatin1Char('.')))
        domain.chop(1);
    if (domain.isEmpty())
        return false;
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return false;
    // The leading dot keeps the match on a label boundary: "files.example.com" matches
    // "example.com", "badexample.com" does not.
    const QString host = url.host().toLower();
    return host == domain || host.endsWith(QLatin1Char('.') + domain);
}
