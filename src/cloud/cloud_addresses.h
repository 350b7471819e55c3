#pragma once

#include <QString>
#include <QUrl>

class PreferenceStore;

// The addresses of the cloud service. They are settings of the installation with no built-in
// value: with none set, no cloud service is configured and nothing is sent anywhere.
struct CloudAddresses
{
    QString site;          // the maker's web site: usage report, web pages; "/api" below it is the API
    QString apiBase;       // the API root; empty: the site address followed by "/api"
    QString objectStorage; // the object-storage endpoint of uploads
    QString fileHost;      // the public base address of stored objects
    QString serviceDomain; // the domain that the site and the file host share

    [[nodiscard]] static CloudAddresses read(const PreferenceStore &preferences);
    void write(PreferenceStore &preferences) const;

    // The API root every request path is appended to; empty when not configured.
    [[nodiscard]] QString apiRoot() const;
    [[nodiscard]] bool isConfigured() const { return !apiRoot().isEmpty(); }
    // The upload endpoint: the object-storage setting, or the site address followed by "/oss".
    [[nodiscard]] QString storageRoot() const;
    // Where stored objects are fetched: the file-host setting, or the site address and "/files".
    [[nodiscard]] QString fileHostRoot() const;

    bool operator==(const CloudAddresses &) const = default;
};

// Whether requests may go to `url`: https (Qt's certificate checks stay on), or plain http only to
// a loopback address (a test service on this computer).
[[nodiscard]] bool isAllowedServiceUrl(const QUrl &url);
// The same for an address typed into the settings; empty counts as allowed (not configured).
[[nodiscard]] bool isAllowedServiceAddress(const QString &address);
