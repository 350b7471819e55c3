#include "cloud_test_server.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QPointer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>
#include <QUuid>

namespace {

QByteArray envelope(int code, const QString &message, const QJsonValue &data = QJsonValue())
{
    QJsonObject o;
    o.insert(QStringLiteral("code"), code);
    o.insert(QStringLiteral("message"), message);
    if (!data.isUndefined())
        o.insert(QStringLiteral("data"), data);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray success(const QJsonValue &data = QJsonValue::Null)
{
    return envelope(0, QString(), data);
}

QString accountOf(const QJsonObject &body, const char *mobile = "mobile", const char *email = "email")
{
    const QString m = body.value(QLatin1String(mobile)).toString();
    return m.isEmpty() ? body.value(QLatin1String(email)).toString() : m;
}

void say(bool verbose, const QString &line)
{
    if (!verbose)
        return;
    QTextStream out(stdout);
    out << line << Qt::endl;
}

} // namespace

QByteArray CloudTestServer::Request::header(const QByteArray &name) const
{
    for (const auto &pair : headers) {
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return pair.second;
    }
    return QByteArray();
}

CloudTestServer::CloudTestServer(QObject *parent)
    : QAbstractHttpServer(parent)
{
}

CloudTestServer::~CloudTestServer() = default;

quint16 CloudTestServer::start(quint16 port)
{
    return listen(QHostAddress::LocalHost, port);
}

QString CloudTestServer::siteAddress() const
{
    const QList<QTcpServer *> list = servers();
    const quint16 port = list.isEmpty() ? 0 : list.first()->serverPort();
    return QStringLiteral("http://127.0.0.1:") + QString::number(port);
}

void CloudTestServer::setFault(const QString &path, Fault fault, int delayMs)
{
    m_faults.insert(path, FaultSetting{fault, delayMs});
}

void CloudTestServer::expireTokens()
{
    for (auto it = tokens.constBegin(); it != tokens.constEnd(); ++it)
        m_expired.insert(it.key(), true);
}

QString CloudTestServer::issueToken(const QString &account)
{
    if (!accounts.contains(account)) {
        Account a;
        a.account = account;
        a.userId = QString::number(m_nextUser++);
        a.openSync = true;
        accounts.insert(account, a);
    }
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    tokens.insert(token, account);
    return token;
}

QList<CloudTestServer::Request> CloudTestServer::requestsTo(const QString &path) const
{
    QList<Request> found;
    for (const Request &r : requests) {
        if (r.path == path)
            found << r;
    }
    return found;
}

void CloudTestServer::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    send(socket, Answer{404, "text/plain", "not found"}, false);
}

bool CloudTestServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    Request r;
    switch (request.method()) {
    case QHttpServerRequest::Method::Get: r.method = QStringLiteral("GET"); break;
    case QHttpServerRequest::Method::Post: r.method = QStringLiteral("POST"); break;
    default: r.method = QStringLiteral("OTHER"); break;
    }
    QString path = request.url().path();
    const bool isApi = path.startsWith(QLatin1String("/api/"));
    if (isApi)
        path = path.mid(4);
    r.path = path;
    r.headers = request.headers();
    r.body = request.body();
    requests << r;

    const FaultSetting setting = m_faults.value(path);
    Answer answer;
    if (isApi)
        answer = api(path, r.body, r.header("token"), setting.fault);
    else if (path == QLatin1String("/analysis"))
        answer = Answer{200, "text/plain", "ok"};
    else if (path.startsWith(QLatin1String("/files/")) || path == QLatin1String("/oss"))
        answer = files_(r.method, path, r.body);
    else
        answer = Answer{404, "text/plain", "not found"};

    switch (setting.fault) {
    case Fault::Silent:
        return true;
    case Fault::Slow: {
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(setting.delayMs, this, [guard, answer] {
            if (guard)
                send(guard, answer, false);
        });
        return true;
    }
    case Fault::Truncated:
        send(socket, answer, true);
        return true;
    case Fault::Malformed:
        answer.body = "{\"code\": 0, \"data\": {";
        break;
    case Fault::Status201:
        answer.status = 201;
        break;
    case Fault::Status500:
        answer.status = 500;
        answer.body = "{}";
        break;
    default:
        break;
    }
    send(socket, answer, false);
    return true;
}

void CloudTestServer::send(QTcpSocket *socket, const Answer &answer, bool truncated)
{
    QByteArray reason = answer.status == 200 ? "OK" : answer.status == 201 ? "Created" : answer.status == 404 ? "Not Found" : "Error";
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reason + "\r\n";
    head += "Content-Type: " + answer.contentType + "\r\n";
    const qsizetype length = truncated ? answer.body.size() + 100 : answer.body.size();
    head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    socket->write(truncated ? answer.body.left(answer.body.size() / 2) : answer.body);
    socket->flush();
    socket->disconnectFromHost();
}

CloudTestServer::Answer CloudTestServer::api(const QString &path, const QByteArray &bytes, const QByteArray &tokenHeader,
                                             Fault fault)
{
    switch (fault) {
    case Fault::TextData: return Answer{200, "application/json", envelope(0, QString(), QStringLiteral("text"))};
    case Fault::EmptyArray: return Answer{200, "application/json", envelope(0, QString(), QJsonArray())};
    case Fault::NoCode: return Answer{200, "application/json", QByteArray("{\"message\":\"no code here\"}")};
    case Fault::Code7: return Answer{200, "application/json", QByteArray("{\"code\":7}")};
    case Fault::Expired: return Answer{200, "application/json", envelope(1, QStringLiteral("登录过期"))};
    default: break;
    }
    const QJsonObject body = QJsonDocument::fromJson(bytes).object();
    auto reply = [](const QByteArray &b) { return Answer{200, "application/json", b}; };

    if (path.startsWith(QLatin1String("/no-auth/"))) {
        const QString account = accountOf(body);
        if (account.isEmpty())
            return reply(envelope(1, QStringLiteral("Account is empty")));
        if (path == QLatin1String("/no-auth/captcha/get")) {
            say(verbose, QStringLiteral("verification code for %1: %2").arg(account, code));
            return reply(success());
        }
        QString token;
        if (path == QLatin1String("/no-auth/login/captcha")) {
            if (body.value(QStringLiteral("captcha")).toString() != code)
                return reply(envelope(1, QStringLiteral("Wrong verification code")));
            token = issueToken(account);
        } else if (path == QLatin1String("/no-auth/login/passwd")) {
            const auto it = accounts.constFind(account);
            if (it == accounts.constEnd() || it->passwordDigest.isEmpty()
                || it->passwordDigest != body.value(QStringLiteral("password")).toString())
                return reply(envelope(1, QStringLiteral("Wrong account or password")));
            token = issueToken(account);
        } else {
            return Answer{404, "text/plain", "not found"};
        }
        say(verbose, QStringLiteral("signed in: %1").arg(account));
        QJsonObject data{{QStringLiteral("token"), fault == Fault::EmptyToken ? QString() : token},
                         {QStringLiteral("userId"), accounts.value(account).userId}};
        return reply(success(data));
    }

    const QString token = QString::fromUtf8(tokenHeader);
    if (token.isEmpty() || !tokens.contains(token))
        return reply(envelope(401, QStringLiteral("Please login first")));
    if (m_expired.value(token))
        return reply(envelope(1, QStringLiteral("登录过期")));
    Account &me = accounts[tokens.value(token)];

    if (path == QLatin1String("/user/info")) {
        QJsonObject data{{QStringLiteral("name"), me.name},
                         {QStringLiteral("openSync"), me.openSync},
                         {QStringLiteral("avatar"), me.avatar.isEmpty() ? QJsonValue() : QJsonValue(me.avatar)},
                         {QStringLiteral("hasPassword"), !me.passwordDigest.isEmpty()},
                         {QStringLiteral("cloudSyncEncryptEnabled"), me.encrypt}};
        return reply(success(data));
    }
    if (path == QLatin1String("/user/info/save")) {
        if (body.value(QStringLiteral("name")).isString())
            me.name = body.value(QStringLiteral("name")).toString();
        if (body.value(QStringLiteral("openSync")).isBool())
            me.openSync = body.value(QStringLiteral("openSync")).toBool();
        if (body.value(QStringLiteral("cloudSyncEncryptEnabled")).isBool())
            me.encrypt = body.value(QStringLiteral("cloudSyncEncryptEnabled")).toBool();
        if (body.value(QStringLiteral("avatar")).isString())
            me.avatar = body.value(QStringLiteral("avatar")).toString();
        return reply(success());
    }
    if (path == QLatin1String("/user/changeInfo")) {
        if (body.value(QStringLiteral("captcha")).toString() != code)
            return reply(envelope(1, QStringLiteral("Wrong verification code")));
        const QString newAccount = accountOf(body, "newMobile", "newEmail");
        if (!body.value(QStringLiteral("password")).isString())
            return reply(envelope(1, QStringLiteral("Password is empty")));
        const QString digest = body.value(QStringLiteral("password")).toString();
        if (!newAccount.isEmpty()) {
            if (!me.passwordDigest.isEmpty() && me.passwordDigest != digest)
                return reply(envelope(1, QStringLiteral("Wrong password")));
            Account moved = me;
            const QString oldAccount = moved.account;
            accounts.remove(oldAccount);
            moved.account = newAccount;
            accounts.insert(newAccount, moved);
            for (auto it = tokens.begin(); it != tokens.end(); ++it) {
                if (it.value() == oldAccount)
                    it.value() = newAccount;
            }
            return reply(success());
        }
        me.passwordDigest = digest;
        return reply(success());
    }
    if (path == QLatin1String("/user/quit")) {
        tokens.remove(token);
        return reply(success());
    }
    if (path == QLatin1String("/user/delete")) {
        if (body.value(QStringLiteral("uid")).toString() != me.userId)
            return reply(envelope(1, QStringLiteral("Wrong user")));
        const QString name = me.account;
        accounts.remove(name);
        for (auto it = tokens.begin(); it != tokens.end();) {
            if (it.value() == name)
                it = tokens.erase(it);
            else
                ++it;
        }
        return reply(success());
    }
    if (path == QLatin1String("/resource/oss/apply")) {
        return reply(success(QJsonObject{{QStringLiteral("accessKeyId"), QStringLiteral("test-key")},
                                         {QStringLiteral("accessKeySecret"), QStringLiteral("test-secret")}}));
    }
    // Note sync: nothing changes on this server yet.
    if (path == QLatin1String("/doc/check-user") || path == QLatin1String("/doc/check"))
        return reply(success(QJsonObject{{QStringLiteral("needSync"), false}}));
    if (path == QLatin1String("/doc/check-all"))
        return reply(success(QJsonArray()));
    if (path == QLatin1String("/doc/list/v2"))
        return reply(success(QJsonObject{{QStringLiteral("docs"), QJsonArray()}, {QStringLiteral("syncTime"), 0}}));
    if (path == QLatin1String("/doc/tags"))
        return reply(success(QJsonObject{{QStringLiteral("tags"), QJsonArray()}}));
    if (path.startsWith(QLatin1String("/doc/")) || path == QLatin1String("/tag/save"))
        return reply(success(QJsonObject{{QStringLiteral("syncTime"), 0}}));
    return Answer{404, "text/plain", "not found"};
}

CloudTestServer::Answer CloudTestServer::files_(const QString &method, const QString &path, const QByteArray &body)
{
    if (method == QLatin1String("GET")) {
        const QString key = path.mid(QStringLiteral("/files/").size());
        const auto it = files.constFind(key);
        if (it == files.constEnd())
            return Answer{404, "text/plain", "not found"};
        return Answer{200, "image/png", *it};
    }
    // A browser-form upload: multipart fields "key" and "file".
    static const QRegularExpression keyField(QStringLiteral("name=\"key\"\\r\\n\\r\\n([^\\r]*)\\r\\n"));
    const QString text = QString::fromLatin1(body);
    const QRegularExpressionMatch m = keyField.match(text);
    const int fileAt = body.indexOf("name=\"file\"");
    if (!m.hasMatch() || fileAt < 0)
        return Answer{400, "text/plain", "bad form"};
    const int start = body.indexOf("\r\n\r\n", fileAt) + 4;
    const int end = body.lastIndexOf("\r\n--");
    if (start < 4 || end < start)
        return Answer{400, "text/plain", "bad form"};
    files.insert(m.captured(1), body.mid(start, end - start));
    say(verbose, QStringLiteral("stored object %1").arg(m.captured(1)));
    return Answer{200, "text/plain", "ok"};
}
