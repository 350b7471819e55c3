#pragma once

#include "cloud/reply_envelope.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QNetworkReply;

// The one HTTP client of the cloud service. Every call is a POST of a JSON body to a path below the
// API root. Before a request is sent the client logs it (address, method, headers; never a body;
// only in debug builds), then adds the headers "os", "Accept-Language" and, on paths without
// "/no-auth", the login token; a request that needs a token when none is stored is refused
// without being sent. The reply envelope is unwrapped (unwrapEnvelope()), transport failures
// become "<Request error>: <reason>". Replies are parsed off the UI thread when they are large.
//
// Only https addresses are used (with Qt's certificate checks), and plain http only for loopback
// addresses.
class ApiClient : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        int connectTimeoutMs = 10000;
        int receiveTimeoutMs = 20000;
        // A reply larger than this is dropped unread (a request error): no note comes anywhere near
        // it, and a hostile service must not fill the memory.
        qint64 maxReplyBytes = 64LL * 1024 * 1024;
    };
    // The reply is the callee's: it may move the data out (a large list is then never copied).
    using Done = std::function<void(ApiReply &reply)>;
    // The stored login token (read at every request), the `lan` text and the "Request error" and
    // "Please log in first" texts of the current language.
    struct Sources
    {
        std::function<QString()> token;
        std::function<QString()> language;
        std::function<QString()> requestError;
        std::function<QString()> loginFirst;
    };

    explicit ApiClient(QObject *parent = nullptr);
    ~ApiClient() override;

    // Applies the configuration: the API root every path goes below, the time-outs, where the
    // token and texts come from.
    void configure(const QString &apiRoot, Options options, Sources sources);
    [[nodiscard]] QString apiRoot() const { return m_apiRoot; }
    [[nodiscard]] const Options &options() const { return m_options; }

    // Posts `body` (null: no body) to `path`; `done` runs exactly once, never before post()
    // returns.
    void post(const QString &path, const OrderedJson &body, Done done);
    // Requests in flight.
    [[nodiscard]] int pending() const { return m_pending; }

private:
    void finish(const Done &done, ApiReply reply);
    // Takes the rest of a finished reply's body, a slice per turn of the event loop, then parses it
    // (a big one on a worker) and answers `done`.
    void completeReply(QNetworkReply *reply, int status, const Done &done, const QString &requestError,
                       const std::shared_ptr<QList<QByteArray>> &pieces);

    QNetworkAccessManager m_network;
    QString m_apiRoot;
    Options m_options;
    Sources m_sources;
    int m_pending = 0;
};
