#pragma once

#include "store/note_services.h"

#include <QNetworkAccessManager>

// Downloads over HTTP(S) into a temporary file beside the target, renamed into place only when the
// whole body arrived with a success status; a failed or cut download leaves no file behind.
class NetworkDownloadQueue final : public DownloadQueue
{
public:
    NetworkDownloadQueue();
    void download(const QUrl &url, const QString &target, std::function<void(bool)> done) override;

private:
    QNetworkAccessManager m_network;
};
