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
#include <QSet>
#include <QDateTime>
#include <algorithm>
#include <functional>
#include <memory>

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
    say(verbose, QStringLiteral("%1 %2").arg(r.method, path));

    if (path == QLatin1String(kChatPath)) {
        chat(r, socket);
        return true;
    }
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

QByteArray CloudTestServer::chatStream(const QStringList &reasoning, const QStringList &content)
{
    auto event = [](const QString &reasoningPiece, const QString &contentPiece) {
        QJsonObject delta{{QStringLiteral("content"), contentPiece}};
        if (!reasoningPiece.isEmpty())
            delta.insert(QStringLiteral("reasoning_content"), reasoningPiece);
        const QJsonObject choice{{QStringLiteral("delta"), delta}, {QStringLiteral("index"), 0}};
        return QJsonDocument(QJsonObject{{QStringLiteral("choices"), QJsonArray{choice}}}).toJson(QJsonDocument::Compact);
    };
    QByteArray out = ": the test service\r\n\r\n";
    for (const QString &piece : reasoning)
        out += "data: " + event(piece, QString()) + "\r\n\r\n";
    bool multiLine = true;
    for (const QString &piece : content) {
        const QByteArray data = event(QString(), piece);
        if (multiLine) {
            // One event whose data comes in two lines (joined by a line feed, still JSON).
            const qsizetype cut = data.indexOf("\"delta\"");
            out += "data: " + data.left(cut) + "\ndata: " + data.mid(cut) + "\n\n";
            multiLine = false;
        } else {
            out += "data:" + data + "\n: keep-alive\n\n";
        }
    }
    out += "data: {\"choices\":[],\"usage\":{\"total_tokens\":42}}\n\n";
    out += "data: [DONE]\n\n";
    return out;
}

CloudTestServer::ChatReply CloudTestServer::chatAnswer(const QString &model, const QString &question)
{
    QStringList reasoning;
    if (model == QLatin1String("deepseek-r1"))
        reasoning << QStringLiteral("The user asks a question.") << QStringLiteral("\\n\\nI answer it briefly.");
    ChatReply reply;
    reply.stream = chatStream(reasoning, {QStringLiteral("You asked: "), question, QStringLiteral(". Done.")});
    return reply;
}

void CloudTestServer::chat(const Request &request, QTcpSocket *socket)
{
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QJsonArray messages = body.value(QStringLiteral("messages")).toArray();
    const QString question = messages.isEmpty() ? QString()
                                                : messages.last().toObject().value(QStringLiteral("content")).toString();
    ChatReply reply = chatReplies.isEmpty() ? chatAnswer(body.value(QStringLiteral("model")).toString(), question)
                                            : chatReplies.takeFirst();
    if (request.header("authorization") != "Bearer " + chatKey.toUtf8())
        reply.status = 401;
    if (reply.status != 200) {
        send(socket, Answer{reply.status, "application/json", "{\"error\":{\"message\":\"refused\"}}"}, false);
        return;
    }
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n"
                  "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
    QList<QByteArray> pieces;
    const int size = qMax(1, reply.pieceSize);
    for (qsizetype at = 0; at < reply.stream.size(); at += size)
        pieces << reply.stream.mid(at, size);
    // One piece per tick; the timer and its state belong to the connection.
    auto *timer = new QTimer(socket);
    timer->setInterval(qMax(0, chatPieceDelayMs));
    auto index = std::make_shared<int>(0);
    connect(timer, &QTimer::timeout, socket, [socket, timer, pieces, dropAfter = reply.dropAfter, index] {
        if (dropAfter >= 0 && *index >= dropAfter) {
            timer->stop();
            socket->flush();
            socket->abort();
            return;
        }
        if (*index >= pieces.size()) {
            timer->stop();
            socket->write("0\r\n\r\n");
            socket->flush();
            socket->disconnectFromHost();
            return;
        }
        const QByteArray &piece = pieces.at((*index)++);
        socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
        socket->flush();
    });
    timer->start();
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
    if (path.startsWith(QLatin1String("/user/files"))) {
        const bool center = body.value(QStringLiteral("isFileCenter")).toBool();
        const QString prefix = me.userId + (center ? QStringLiteral("/fileCenter/") : QStringLiteral("/"));
        if (path == QLatin1String("/user/files")) {
            QJsonArray list;
            for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
                if (!it.key().startsWith(prefix))
                    continue;
                const QString name = it.key().mid(prefix.size());
                if (!center && name.contains(QLatin1Char('/')))
                    continue;
                list.append(QJsonObject{{QStringLiteral("name"), name},
                                        {QStringLiteral("size"), qint64(it->size())},
                                        {QStringLiteral("modified"), fileTimes.value(it.key())}});
            }
            for (const QJsonValue &extra : extraFileList)
                list.append(extra);
            return reply(success(QJsonObject{{QStringLiteral("fileList"), list}}));
        }
        const QString name = body.value(QStringLiteral("fileName")).toString();
        if (path == QLatin1String("/user/files/info")) {
            const QString key = prefix + name;
            if (!files.contains(key))
                return reply(envelope(1, QStringLiteral("File not found")));
            return reply(success(QJsonObject{{QStringLiteral("name"), name},
                                             {QStringLiteral("size"), qint64(files.value(key).size())},
                                             {QStringLiteral("modified"), fileTimes.value(key)}}));
        }
        if (path == QLatin1String("/user/files/delete")) {
            const QString key = me.userId + QLatin1Char('/') + name;
            files.remove(key);
            fileTimes.remove(key);
            return reply(success());
        }
    }
    if (path == QLatin1String("/resource/oss/apply")) {
        return reply(success(QJsonObject{{QStringLiteral("accessKeyId"), QStringLiteral("test-key")},
                                         {QStringLiteral("accessKeySecret"), QStringLiteral("test-secret")}}));
    }
    bool handled = false;
    QHash<QString, ServerNote> &mine = notes[me.account];
    // The child index is taken afresh from the records before each request but the exchange
    // batches of a run, which keep it up to date themselves: a batch is linear in its notes.
    const bool built = m_kids.contains(me.account);
    m_mineKids = &m_kids[me.account];
    if (!built || path != QLatin1String("/doc/list/v2"))
        indexKids(mine);
    Answer answer = sync(path, body, mine, &handled);
    if (handled)
        return answer;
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
    static const QRegularExpression keyIdField(QStringLiteral("name=\"OSSAccessKeyId\"\\r\\n\\r\\n([^\\r]*)\\r\\n"));
    if (!rejectKeyId.isEmpty() && keyIdField.match(text).captured(1) == rejectKeyId)
        return Answer{403, "text/plain", "expired key"};
    if (const std::optional<Answer> refused = refusedUpload(QString::fromUtf8(m.captured(1).toLatin1())))
        return *refused;
    putFile(QString::fromUtf8(m.captured(1).toLatin1()), body.mid(start, end - start));
    say(verbose, QStringLiteral("stored object %1").arg(m.captured(1)));
    return Answer{200, "text/plain", "ok"};
}

std::optional<CloudTestServer::Answer> CloudTestServer::refusedUpload(const QString &key) const
{
    if (!refusedUploadKeys.contains(key) && !refusedUploadNames.contains(key.section(QLatin1Char('/'), -1)))
        return std::nullopt;
    return Answer{403, "application/xml", "<Error><Code>AccessDenied</Code></Error>"};
}

// ---------------------------------------------------------------------------------------------
// Note synchronisation
// ---------------------------------------------------------------------------------------------

qint64 CloudTestServer::putFile(const QString &key, const QByteArray &bytes)
{
    files.insert(key, bytes);
    const qint64 time = tick();
    fileTimes.insert(key, time);
    return time;
}

QJsonArray CloudTestServer::withExtras(QJsonArray list, const QJsonArray &extras)
{
    for (const QJsonValue &extra : extras)
        list.append(extra);
    return list;
}

bool CloudTestServer::refusesFieldPost(const ServerNote &note, const QJsonObject &body) const
{
    return keepNewerFields && body.value(QStringLiteral("updateTime")).toInteger() < note.syncTime;
}

int CloudTestServer::ServerNote::status() const
{
    return record.value(QStringLiteral("status")).toInt();
}

qint64 CloudTestServer::tick()
{
    m_clock = std::max(m_clock + 1, QDateTime::currentMSecsSinceEpoch());
    return m_clock;
}

namespace {
QString rootless(const QString &parent)
{
    return parent.isEmpty() ? QStringLiteral("0") : parent;
}
} // namespace

// The record as returned: the stored one with "childs" (the live notes below it in sibling order)
// and "syncTime".
QJsonObject CloudTestServer::returned(const QHash<QString, ServerNote> &mine, const QString &id) const
{
    const auto it = mine.constFind(id);
    if (it == mine.constEnd())
        return QJsonObject{{QStringLiteral("docId"), id}, {QStringLiteral("status"), 2}, {QStringLiteral("parentId"), QStringLiteral("0")}};
    QJsonObject o = it->record;
    if (it->status() == 2)
        return QJsonObject{{QStringLiteral("docId"), id}, {QStringLiteral("status"), 2}, {QStringLiteral("parentId"), QStringLiteral("0")}};
    QList<QPair<qint64, QString>> kids;
    for (const QString &kid : m_mineKids->value(id)) {
        const auto k = mine.constFind(kid);
        if (k != mine.constEnd() && k->status() == 0 && k->record.value(QStringLiteral("parentId")).toString() == id)
            kids.append({k->record.value(QStringLiteral("askParentId")).toString().toLongLong(), k.key()});
    }
    std::sort(kids.begin(), kids.end());
    QJsonArray childs;
    for (const auto &kid : kids)
        childs.append(kid.second);
    o.insert(QStringLiteral("childs"), childs);
    o.insert(QStringLiteral("syncTime"), it->syncTime);
    return o;
}

void CloudTestServer::indexKids(const QHash<QString, ServerNote> &mine)
{
    m_mineKids->clear();
    for (auto k = mine.constBegin(); k != mine.constEnd(); ++k)
        (*m_mineKids)[k->record.value(QStringLiteral("parentId")).toString()].insert(k.key());
}

void CloudTestServer::setParent(QHash<QString, ServerNote> &mine, const QString &id, const QString &parent)
{
    ServerNote &note = mine[id];
    const QString before = note.record.value(QStringLiteral("parentId")).toString();
    note.record.insert(QStringLiteral("parentId"), rootless(parent));
    (*m_mineKids)[before].remove(id);
    (*m_mineKids)[rootless(parent)].insert(id);
    // The parents' child lists changed too (only when the note moved: a parent whose list stays
    // the same keeps its time, so that its own newer record in the same batch still wins).
    if (before == rootless(parent))
        return;
    const qint64 now = tick();
    for (const QString &p : {before, rootless(parent)}) {
        if (p != QLatin1String("0") && mine.contains(p))
            mine[p].syncTime = now;
    }
}

// Takes a full record from a client: stored when newer than the service's (or new), and the
// winning record returned.
QJsonObject CloudTestServer::accept(QHash<QString, ServerNote> &mine, const QJsonObject &record)
{
    const QString id = record.value(QStringLiteral("docId")).toString();
    if (record.value(QStringLiteral("status")).toInt() == 2) {
        // The deleted form.
        const bool known = record.value(QStringLiteral("isExit")).toInt() == 1;
        if (known && mine.contains(id) && mine[id].status() != 2) {
            mine[id].record.insert(QStringLiteral("status"), 2);
            mine[id].syncTime = tick();
        }
        return returned(mine, id);
    }
    const auto it = mine.constFind(id);
    if (it != mine.constEnd() && it->status() == 2)
        return returned(mine, id);
    const qint64 theirs = record.value(QStringLiteral("updateTime")).toInteger();
    if (it == mine.constEnd() || theirs > it->syncTime) {
        QJsonObject stored = record;
        const QString parent = rootless(record.value(QStringLiteral("parentId")).toString());
        stored.remove(QStringLiteral("updateTime"));
        stored.insert(QStringLiteral("parentId"), it == mine.constEnd() ? parent : it->record.value(QStringLiteral("parentId")).toString());
        for (const char *key : {"height", "width"})
            stored.insert(QLatin1String(key), QString::number(record.value(QLatin1String(key)).toVariant().toLongLong()));
        ServerNote &note = mine[id];
        note.record = stored;
        setParent(mine, id, parent);
        note.syncTime = tick();
    }
    return returned(mine, id);
}

CloudTestServer::Answer CloudTestServer::sync(const QString &path, const QJsonObject &body,
                                              QHash<QString, ServerNote> &mine, bool *handled)
{
    *handled = true;
    auto reply = [](const QByteArray &b) { return Answer{200, "application/json", b}; };
    auto stamped = [&](const QString &id) {
        const qint64 now = tick();
        if (mine.contains(id))
            mine[id].syncTime = now;
        return reply(success(QJsonObject{{QStringLiteral("syncTime"), mine.contains(id) ? now : 0}}));
    };
    const QString docId = body.value(QStringLiteral("docId")).toString();

    if (path == QLatin1String("/doc/check-user")) {
        const qint64 since = body.value(QStringLiteral("updateTime")).toInteger();
        bool need = false;
        for (const ServerNote &n : std::as_const(mine))
            need = need || n.syncTime > since;
        return reply(success(QJsonObject{{QStringLiteral("needSync"), need}}));
    }
    if (path == QLatin1String("/doc/check")) {
        const qint64 since = body.value(QStringLiteral("updateTime")).toInteger();
        const bool need = mine.contains(docId) && mine[docId].syncTime > since;
        return reply(success(QJsonObject{{QStringLiteral("needSync"), need}}));
    }
    if (path == QLatin1String("/doc/check-all")) {
        QJsonArray out;
        QSet<QString> seen;
        for (const QJsonValue &v : body.value(QStringLiteral("docs")).toArray()) {
            const QJsonObject e = v.toObject();
            const QString id = e.value(QStringLiteral("docId")).toString();
            seen.insert(id);
            const int status = e.value(QStringLiteral("status")).toInt();
            const auto it = mine.constFind(id);
            bool exchange = false;
            if (status == 2)
                exchange = it != mine.constEnd() && it->status() != 2;
            else
                exchange = it == mine.constEnd() || it->status() != status
                           || e.value(QStringLiteral("updateTime")).toInteger() != it->syncTime;
            if (exchange)
                out.append(QJsonObject{{QStringLiteral("id"), id}});
        }
        QStringList missing;
        for (auto it = mine.constBegin(); it != mine.constEnd(); ++it) {
            if (!seen.contains(it.key()) && it->status() != 2)
                missing << it.key();
        }
        missing.sort();
        for (const QString &id : missing)
            out.append(QJsonObject{{QStringLiteral("id"), id}});
        return reply(success(withExtras(out, extraCheckAll)));
    }
    if (path == QLatin1String("/doc/list/v2") || path == QLatin1String("/doc/save")) {
        const bool list = path == QLatin1String("/doc/list/v2");
        if (list && failListAfter >= 0 && m_listCalls++ >= failListAfter)
            return reply(envelope(1, QStringLiteral("Sync failed on the service")));
        if (!nextListData.isEmpty()) {
            const QByteArray data = std::exchange(nextListData, QByteArray());
            return reply("{\"code\":0,\"message\":\"\",\"data\":" + data + "}");
        }
        if (!list)
            return reply(success(accept(mine, body)));
        QJsonArray docs;
        for (const QJsonValue &v : body.value(QStringLiteral("docs")).toArray())
            docs.append(accept(mine, v.toObject()));
        docs = withExtras(docs, extraListRecords);
        return reply(success(QJsonObject{{QStringLiteral("docs"), docs}, {QStringLiteral("syncTime"), tick()}}));
    }
    if (path == QLatin1String("/doc/tags")) {
        QStringList tags;
        QList<QString> ids = mine.keys();
        std::sort(ids.begin(), ids.end());
        for (const QString &id : ids) {
            if (mine[id].status() != 0)
                continue;
            for (const QJsonValue &t : mine[id].record.value(QStringLiteral("tags")).toArray()) {
                if (!tags.contains(t.toString()))
                    tags << t.toString();
            }
        }
        return reply(success(QJsonObject{{QStringLiteral("tags"), QJsonArray::fromStringList(tags)}}));
    }
    if (path == QLatin1String("/doc/extra-save/v2")) {
        if (!mine.contains(docId) || refusesFieldPost(mine[docId], body))
            return reply(success(QJsonObject{{QStringLiteral("syncTime"), 0}}));
        QJsonObject &r = mine[docId].record;
        for (auto it = body.constBegin(); it != body.constEnd(); ++it) {
            const QString key = it.key();
            if (key == QLatin1String("docId") || key == QLatin1String("status") || key == QLatin1String("updateTime"))
                continue;
            if (key == QLatin1String("parentId"))
                setParent(mine, docId, it->toString());
            else if (key == QLatin1String("height") || key == QLatin1String("width"))
                r.insert(key, QString::number(it->toVariant().toLongLong()));
            else
                r.insert(key, *it);
        }
        return stamped(docId);
    }
    if (path == QLatin1String("/doc/line/save/v2")) {
        if (!mine.contains(docId))
            return reply(success(QJsonObject{{QStringLiteral("syncTime"), 0}}));
        QJsonObject &r = mine[docId].record;
        const bool paints = body.contains(QStringLiteral("paints"));
        const QString key = paints ? QStringLiteral("paints") : QStringLiteral("contents");
        QList<std::optional<QString>> items;
        for (const QJsonValue &v : r.value(key).toArray())
            items.append(v.toObject().value(QStringLiteral("content")).toString());
        for (const QJsonValue &v : body.value(key).toArray()) {
            const QJsonObject e = v.toObject();
            const int index = e.value(QStringLiteral("index")).toInt();
            if (index < 0 || index > 100000)
                continue;
            while (items.size() <= index)
                items.append(std::nullopt);
            const QJsonValue c = e.value(QStringLiteral("content"));
            if (c.isNull() || (!paints && c.toString().isEmpty()))
                items[index] = std::nullopt; // removed
            else if (!paints && c.toString() == QLatin1String("{{SPACE}}"))
                items[index] = QString();
            else
                items[index] = c.toString();
        }
        while (!items.isEmpty() && !items.last())
            items.removeLast();
        QJsonArray out;
        for (int i = 0; i < items.size(); ++i)
            out.append(QJsonObject{{QStringLiteral("index"), i}, {QStringLiteral("content"), items[i].value_or(QString())}});
        r.insert(key, out);
        return stamped(docId);
    }
    if (path == QLatin1String("/doc/recycle/save")) {
        if (mine.contains(docId) && mine[docId].status() != 2) {
            const bool recycle = body.value(QStringLiteral("status")).toInt() == 1;
            mine[docId].record.insert(QStringLiteral("status"), recycle ? 1 : 0);
            setParent(mine, docId, QString());
        }
        return stamped(docId);
    }
    if (path == QLatin1String("/doc/like/save")) {
        if (mine.contains(docId))
            mine[docId].record.insert(QStringLiteral("isFav"), body.value(QStringLiteral("status")).toInt() == 1);
        return stamped(docId);
    }
    if (path == QLatin1String("/tag/save")) {
        if (mine.contains(docId)) {
            QJsonObject &r = mine[docId].record;
            QStringList tags;
            for (const QJsonValue &t : r.value(QStringLiteral("tags")).toArray())
                tags << t.toString();
            const QString tag = body.value(QStringLiteral("tagName")).toString();
            if (body.value(QStringLiteral("status")).toInt() == 1) {
                if (!tags.contains(tag))
                    tags << tag;
            } else {
                tags.removeAll(tag);
            }
            r.insert(QStringLiteral("tags"), QJsonArray::fromStringList(tags));
            mine[docId].syncTime = tick();
        }
        return reply(success());
    }
    if (path == QLatin1String("/doc/delete")) {
        const qint64 now = tick();
        for (const QJsonValue &v : body.value(QStringLiteral("docIds")).toArray()) {
            const QString id = v.toString();
            if (mine.contains(id)) {
                mine[id].record.insert(QStringLiteral("status"), 2);
                mine[id].syncTime = now;
            }
        }
        return reply(success());
    }
    *handled = false;
    return Answer{404, "text/plain", "not found"};
}
