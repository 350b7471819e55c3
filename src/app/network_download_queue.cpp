/*
 * Streams a web resource into a QSaveFile and reports the outcome through a callback. Chunks are
 * written as they arrive, so the body is never held whole in memory; the finish handler then
 * commits or discards the file. Both handlers share ownership of the file, which lives until the
 * reply and its connections are gone. `done` runs once for each finished or refused download.
 */
#include "app/network_download_queue.h"
#include "store/file_functions.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QSaveFile>

#include <memory>

Q_LOGGING_CATEGORY(lcDownload, "kavenda.app.download", QtInfoMsg)

NetworkDownloadQueue::NetworkDownloadQueue()
{
    // Milliseconds without any transferred data before Qt aborts a request; a slow download that
    // keeps moving is not cut.
    m_network.setTransferTimeout(20000);
}

void NetworkDownloadQueue::download(const QUrl &url, const QString &target,
                                    std::function<void(bool)> done)
{
    if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) {
        // Refusals like this one call `done` before `download` returns, so callers must be ready
        // for a synchronous answer.
        done(false);
        return;
    }
    QDir().mkpath(QFileInfo(target).absolutePath());
    auto file = std::make_shared<QSaveFile>(target);
    if (!file->open(QIODevice::WriteOnly)) {
        qCWarning(lcDownload) << "cannot write" << target;
        done(false);
        return;
    }
    QNetworkRequest request(url);
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_network.get(request);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, file] {
        // A failed write, such as on a full disk, aborts the reply; the finish handler then sees
        // an error and discards the file.
        if (file->write(reply->readAll()) < 0)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, file, url, done] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // The body of an error answer was streamed into the file too, so the status decides
        // whether it is kept: 204 passes, 304 does not.
        bool ok = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
        if (ok) {
            // Takes what is still buffered since the last `readyRead`; without it the end of the
            // body could be missing.
            file->write(reply->readAll());
            ok = commitSaveFile(*file); // atomic rename into place
        } else {
            file->cancelWriting();
        }
        if (!ok)
            qCWarning(lcDownload) << "download failed:" << url.toString(QUrl::RemoveQuery)
                                  << reply->errorString();
        done(ok);
    });
}
