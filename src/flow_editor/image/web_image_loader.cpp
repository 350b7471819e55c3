/*
 * Answers a request for a web picture at once, from the cache or with a null image, and later runs
 * the caller's callback so that it can ask again. Requests for one address share one running
 * download. Control passes from the caller to the network reply, to a pool thread for decoding,
 * and back to the application's thread, where the cache, the failed addresses and the waiting
 * callbacks are updated.
 */
#include "flow_editor/image/web_image_loader.h"

#include "flow_editor/flow_log.h"

#include <QCache>
#include <QCoreApplication>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSet>
#include <QThreadPool>

struct WebImageLoader::Impl
{
    QNetworkAccessManager network;
    QCache<QString, QImage> images{64 * 1024 * 1024}; // cost in bytes
    QSet<QString> failed;
    QHash<QString, QList<std::pair<QPointer<QObject>, std::function<void()>>>> waiting;
};

WebImageLoader::WebImageLoader()
    : QObject(QCoreApplication::instance())
    , d(new Impl)
{
}

WebImageLoader &WebImageLoader::instance()
{
    // The application object becomes the parent, so the first call has to come after it is
    // created.
    static WebImageLoader *loader = new WebImageLoader;
    return *loader;
}

bool WebImageLoader::isFetchable(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QImage WebImageLoader::image(const QString &address, QObject *context, std::function<void()> ready)
{
    if (const QImage *cached = d->images.object(address))
        return *cached;
    const QUrl url(address);
    if (!isFetchable(url) || d->failed.contains(address))
        return QImage();
    // Read before the append, because operator[] below creates the entry that marks a running
    // fetch.
    const bool started = d->waiting.contains(address);
    d->waiting[address].append({QPointer<QObject>(context), std::move(ready)});
    if (started)
        return QImage();
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = d->network.get(request);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        // `total` is -1 while the length is unknown, so the received bytes are checked too.
        // Aborting ends in the finished handler with an error, which counts the address as failed.
        if (received > maxBytes || total > maxBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, address] {
        reply->deleteLater();
        const QByteArray bytes = reply->error() == QNetworkReply::NoError && reply->bytesAvailable() <= maxBytes
                                     ? reply->readAll()
                                     : QByteArray();
        QPointer<WebImageLoader> self(this);
        // Decoding can take long for a big picture: a worker thread does it.
        QThreadPool::globalInstance()->start([self, bytes, address] {
            QImage decoded;
            if (!bytes.isEmpty())
                decoded.loadFromData(bytes);
            if (!decoded.isNull() && (decoded.width() > 4096 || decoded.height() > 4096))
                decoded = decoded.scaled(4096, 4096, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            QMetaObject::invokeMethod(QCoreApplication::instance(), [self, decoded, address] {
                if (!self)
                    return;
                if (decoded.isNull()) {
                    qCInfo(lcFlow) << "web picture not loaded";
                    self->d->failed.insert(address);
                } else {
                    // A 4096 × 4096 picture at 4 bytes a pixel costs 67108864, exactly the cache's
                    // limit, and pushes out the other pictures.
                    const int cost = int(std::min<qint64>(decoded.sizeInBytes(), INT_MAX));
                    // A picture too big to keep is not fetched again and again.
                    if (!self->d->images.insert(address, new QImage(decoded), cost))
                        self->d->failed.insert(address);
                }
                // Taken out before the callbacks run, so one that calls image() again cannot
                // change the list being walked.
                const auto waiting = self->d->waiting.take(address);
                for (const auto &[context, ready] : waiting) {
                    if (context && ready)
                        ready();
                }
            }, Qt::QueuedConnection);
        });
    });
    return QImage();
}

#include "moc_web_image_loader.cpp"
