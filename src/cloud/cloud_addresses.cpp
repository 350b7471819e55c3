/*
 * Keeps the five service settings in the preference store and derives the addresses that requests
 * use from them. read() and write() both normalise the text, and the root methods compute their
 * result on each call, preferring an explicit setting over one built from the site address. The
 * two free functions decide which addresses may be contacted at all.
 */
#include "cloud/cloud_addresses.h"

#include "store/preference_store.h"

#include <QHostAddress>

namespace {
const QString kSite = QStringLiteral("site_url");
const QString kApi = QStringLiteral("api_base_url");
const QString kStorage = QStringLiteral("object_storage_url");
const QString kFileHost = QStringLiteral("file_host_url");
const QString kDomain = QStringLiteral("service_domain");

QString trimmedAddress(const QString &text)
{
    QString value = text.trimmed();
    while (value.endsWith(QLatin1Char('/')))
        value.chop(1);
    return value;
}
} // namespace

CloudAddresses CloudAddresses::read(const PreferenceStore &preferences)
{
    CloudAddresses a;
    a.site = trimmedAddress(preferences.getString(kSite).value_or(QString()));
    a.apiBase = trimmedAddress(preferences.getString(kApi).value_or(QString()));
    a.objectStorage = trimmedAddress(preferences.getString(kStorage).value_or(QString()));
    a.fileHost = trimmedAddress(preferences.getString(kFileHost).value_or(QString()));
    // A domain is not a URL, so only the blanks around it are removed.
    a.serviceDomain = preferences.getString(kDomain).value_or(QString()).trimmed();
    return a;
}

void CloudAddresses::write(PreferenceStore &preferences) const
{
    preferences.setString(kSite, trimmedAddress(site));
    preferences.setString(kApi, trimmedAddress(apiBase));
    preferences.setString(kStorage, trimmedAddress(objectStorage));
    preferences.setString(kFileHost, trimmedAddress(fileHost));
    preferences.setString(kDomain, serviceDomain.trimmed());
    preferences.sync();
}

QString CloudAddresses::apiRoot() const
{
    if (!apiBase.isEmpty())
        return trimmedAddress(apiBase);
    if (!site.isEmpty())
        return trimmedAddress(site) + QStringLiteral("/api");
    return QString();
}

QString CloudAddresses::storageRoot() const
{
    if (!objectStorage.isEmpty())
        return trimmedAddress(objectStorage);
    return site.isEmpty() ? QString() : trimmedAddress(site) + QStringLiteral("/oss");
}

QString CloudAddresses::fileHostRoot() const
{
    if (!fileHost.isEmpty())
        return trimmedAddress(fileHost);
    return site.isEmpty() ? QString() : trimmedAddress(site) + QStringLiteral("/files");
}

bool isAllowedServiceUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host().toLower();
    // Tested by name because QHostAddress parses only literal IP addresses.
    if (host == QLatin1String("localhost"))
        return true;
    // A host name gives a null address here, without a DNS lookup, and is refused.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Text without a scheme, such as "example.com", parses as a path with no host and is refused.
bool isAllowedServiceAddress(const QString &address)
{
    const QString text = address.trimmed();
    return text.isEmpty() || isAllowedServiceUrl(QUrl(text));
}
