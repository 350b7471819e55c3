#include "cloud/api_client.h"

#include "cloud/cloud_addresses.h"
#include "cloud/cloud_log.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <QFutureWatcher>

namespace {

// Replies above this size are parsed on a worker thread.
constexpr qsizetype kInlineParseBytes = 64 * 1024;
// Pieces are taken at most this big, and at most a slice of bytes per turn of the event loop: the
// copy out of the reply's buffer touches fresh memory, so taking tens of megabytes at once would
// hold the window for a tenth of a second or more.
constexpr qint64 kPieceBytes = 128 * 1024;
constexpr qint64 kSliceBytes = 256 * 1024;

// Takes up to a slice of what the reply holds. True when nothing is left in it for now.
bool takePieces(QNetworkReply &reply, QList<QByteArray> &pieces)
{
    qint64 taken = 0;
    while (reply.bytesAvailable() > 0 && taken < kSliceBytes) {
        QByteArray piece = reply.read(std::min(reply.bytesAvailable(), kPieceBytes));
        if (piece.isEmpty())
            return true;
        taken += piece.size();
        pieces.append(std::move(piece));
    }
    return reply.bytesAvailable() <= 0;
}

// The request log. It runs before the token header is added, so the token never reaches it, and
// it never logs a body. Release builds log nothing.
void logRequest([[maybe_unused]] const QNetworkRequest &request)
{
#ifndef NDEBUG
    QStringList headers;
    for (const QByteArray &name : request.rawHeaderList())
        headers << QString::fromLatin1(name) + QStringLiteral(": ") + QString::fromUtf8(request.rawHeader(name));
    qCDebug(lcCloudHttp).noquote() << "POST" << request.url().toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)
                                   << headers.join(QStringLiteral("; "));
#endif
}

void logReply([[maybe_unused]] QNetworkReply *reply)
{
#ifndef NDEBUG
    QStringList headers;
    for (const QNetworkReply::RawHeaderPair &pair : reply->rawHeaderPairs())
        headers << QString::fromLatin1(pair.first) + QStringLiteral(": ") + QString::fromUtf8(pair.second);
    qCDebug(lcCloudHttp).noquote() << "reply" << reply->url().toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)
                                   << reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()
                                   << headers.join(QStringLiteral("; "))
                                   << (reply->error() == QNetworkReply::NoError ? QString() : reply->errorString());
#endif
}

} // namespace

ApiClient::ApiClient(QObject *parent)
    : QObject(parent)
{
    m_network.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

ApiClient::~ApiClient()
{
    // Replies still in flight are dropped without calling back into a client being destroyed.
    const QList<QNetworkReply *> replies = m_network.findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : replies) {
        reply->disconnect();
        reply->abort();
    }
}

void ApiClient::configure(const QString &apiRoot, Options options, Sources sources)
{
    m_apiRoot = apiRoot;
    while (m_apiRoot.endsWith(QLatin1Char('/')))
        m_apiRoot.chop(1);
    m_options = options;
    m_sources = std::move(sources);
}

void ApiClient::finish(const Done &done, ApiReply reply)
{
    // Always later than the call, so callers see one order whatever happened.
    QTimer::singleShot(0, this, [done, reply = std::move(reply)]() mutable {
        if (done)
            done(reply);
    });
}

void ApiClient::post(const QString &path, const OrderedJson &body, Done done)
{
    const QString requestError = m_sources.requestError ? m_sources.requestError() : QStringLiteral("Request error");
    if (m_apiRoot.isEmpty()) {
        finish(done, ApiReply{false, requestError + QStringLiteral(": no cloud service is configured"), {}});
        return;
    }
    const QUrl url(m_apiRoot + path);
    if (!isAllowedServiceUrl(url)) {
        qCWarning(lcCloud) << "refused a request to an address that is neither https nor loopback";
        finish(done, ApiReply{false, requestError + QStringLiteral(": the service address must use https"), {}});
        return;
    }

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("os", "6");
    const QString lan = m_sources.language ? m_sources.language() : QStringLiteral("en_US");
    request.setRawHeader("Accept-Language", lan.toLower().toUtf8());
    // Qt asks for gzip itself and unpacks the reply; setting the header by hand would turn that off.
    request.setTransferTimeout(m_options.receiveTimeoutMs);
    logRequest(request);

    if (!path.contains(QLatin1String("/no-auth"))) {
        const QString token = m_sources.token ? m_sources.token() : QString();
        if (token.isEmpty()) {
            finish(done, ApiReply{false, m_sources.loginFirst ? m_sources.loginFirst() : QStringLiteral("Please log in first"), {}, true});
            return;
        }
        request.setRawHeader("token", token.toUtf8());
    }

    const QByteArray payload = body.is_null() ? QByteArray() : QByteArray::fromStdString(compactBytes(body));
    QNetworkReply *reply = m_network.post(request, payload);
    ++m_pending;

    // The connect time-out: no answer of any kind within it ends the request.
    auto *connectTimer = new QTimer(reply);
    connectTimer->setSingleShot(true);
    connectTimer->setInterval(m_options.connectTimeoutMs);
    connect(connectTimer, &QTimer::timeout, reply, [reply] {
        reply->setProperty("kavendaTimedOut", true);
        reply->abort();
    });
    connect(reply, &QNetworkReply::metaDataChanged, connectTimer, &QTimer::stop);
    connect(reply, &QNetworkReply::uploadProgress, connectTimer, [connectTimer](qint64 sent, qint64) {
        if (sent > 0)
            connectTimer->stop();
    });
    connectTimer->start();
    const qint64 maxReply = m_options.maxReplyBytes;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxReply](qint64 received, qint64 total) {
        if (received > maxReply || total > maxReply) {
            reply->setProperty("kavendaTooLarge", true);
            reply->abort();
        }
    });

    // The body is taken piece by piece as it comes, at most a slice each time the network delivers
    // and the rest a slice per turn of the event loop once the reply is complete, so that a big
    // reply never holds this thread; the pieces are joined where it is parsed.
    auto pieces = std::make_shared<QList<QByteArray>>();
    connect(reply, &QNetworkReply::readyRead, reply, [reply, pieces] { takePieces(*reply, *pieces); });

    connect(reply, &QNetworkReply::finished, this, [this, reply, done, requestError, pieces] {
        --m_pending;
        logReply(reply);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
            reply->deleteLater();
            QString reason = reply->errorString();
            if (reply->property("kavendaTooLarge").toBool())
                reason = QStringLiteral("the reply is too large");
            else if (reply->property("kavendaTimedOut").toBool())
                reason = QStringLiteral("connection timed out");
            else if (reply->error() == QNetworkReply::OperationCanceledError)
                reason = QStringLiteral("the reply timed out");
            if (reason.isEmpty())
                reason = QStringLiteral("null");
            finish(done, ApiReply{false, requestError + QStringLiteral(": ") + reason, {}});
            return;
        }
        completeReply(reply, status, done, requestError, pieces);
    });
}

void ApiClient::completeReply(QNetworkReply *reply, int status, const Done &done, const QString &requestError,
                              const std::shared_ptr<QList<QByteArray>> &pieces)
{
    // What is still in the reply is taken a slice per turn before the body is parsed.
    if (!takePieces(*reply, *pieces)) {
        QTimer::singleShot(0, this, [this, reply, status, done, requestError, pieces] {
            completeReply(reply, status, done, requestError, pieces);
        });
        return;
    }
    reply->deleteLater();
    qsizetype size = 0;
    for (const QByteArray &piece : std::as_const(*pieces))
        size += piece.size();
    auto joined = [pieces] {
        if (pieces->size() == 1)
            return pieces->constFirst();
        QByteArray bytes;
        qsizetype total = 0;
        for (const QByteArray &piece : std::as_const(*pieces))
            total += piece.size();
        bytes.reserve(total);
        for (const QByteArray &piece : std::as_const(*pieces))
            bytes += piece;
        return bytes;
    };
    if (size <= kInlineParseBytes) {
        finish(done, unwrapEnvelope(status, joined(), requestError));
        return;
    }
    auto *watcher = new QFutureWatcher<ApiReply>(this);
    connect(watcher, &QFutureWatcher<ApiReply>::finished, this, [this, watcher, done] {
        watcher->deleteLater();
        finish(done, watcher->future().takeResult()); // moved: a large reply is never copied here
    });
    watcher->setFuture(QtConcurrent::run([status, joined, requestError] {
        return unwrapEnvelope(status, joined(), requestError);
    }));
}

#include "moc_api_client.cpp"
