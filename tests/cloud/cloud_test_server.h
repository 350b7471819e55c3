#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <optional>

class QTcpSocket;

// A stand-in for the cloud service on a loopback port, for the tests and for trying the cloud
// screens by hand (scripts/cloud-test-server). It answers every path the client calls with the
// reply envelope {"code", "message", "data"}: verification codes (always `code`, also printed),
// sign-in by code (an unknown account is registered) and by password, the profile and its
// changes, logout and account deletion, the usage report, a small file host for avatars, and
// note synchronisation with the notes of each account kept in memory (see ServerNote).
// Faults can be set per path: slow, truncated and malformed replies, HTTP statuses, envelope
// errors and expired logins.
//
// The API lives below "/api" of the site address; the file host below "/files".
class CloudTestServer final : public QAbstractHttpServer
{
    Q_OBJECT
public:
    enum class Fault {
        None,
        Slow,         // the normal reply after `delayMs`
        Truncated,    // headers promise more than the body that comes, then the connection closes
        Malformed,    // a 200 reply whose body is not JSON
        Status201,    // HTTP 201 with a normal envelope
        Status500,    // HTTP 500
        TextData,     // code 0 with a text as "data"
        EmptyArray,   // code 0 with [] as "data"
        NoCode,       // a "message" without "code"
        Code7,        // code 7 without "message"
        Expired,      // code 1 with "登录过期"
        EmptyToken,   // a sign-in reply with an empty token
        Silent,       // never answers
    };

    struct Account
    {
        QString account;
        QString userId;
        QString passwordDigest; // empty: no login password
        QString name;
        QString avatar;
        bool openSync = false;
        bool encrypt = false;
    };

    struct Request
    {
        QString method;
        QString path; // below the API root for API calls, else the whole path
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        [[nodiscard]] QByteArray header(const QByteArray &name) const;
    };

    // One note as the service keeps it: the record it returns (the returned form of the note
    // sync record, "childs" computed when sent) and the service time of its last change.
    struct ServerNote
    {
        QJsonObject record;
        qint64 syncTime = 0;
        [[nodiscard]] int status() const;
    };

    explicit CloudTestServer(QObject *parent = nullptr);
    ~CloudTestServer() override;

    // Listens on 127.0.0.1 (`port` 0: any free port); 0 when it cannot.
    quint16 start(quint16 port = 0);
    // "http://127.0.0.1:<port>": the site address to put in the settings.
    [[nodiscard]] QString siteAddress() const;

    void setFault(const QString &path, Fault fault, int delayMs = 0);
    void clearFaults() { m_faults.clear(); }
    // Makes every token issued so far answer "登录过期".
    void expireTokens();
    // Signs an account in directly and returns its token (test set-up).
    QString issueToken(const QString &account);

    QHash<QString, Account> accounts; // by account name
    QHash<QString, QString> tokens;   // token -> account name
    QHash<QString, QByteArray> files; // file host objects by key ("<userId>/<name>")
    // The service time each object was stored (by key); listed by "/user/files".
    QHash<QString, qint64> fileTimes;
    // Entries added as they stand to every "/user/files" list (folders, hostile names).
    QJsonArray extraFileList;
    // Uploads signed with this access key id are refused with 403 (an expired key).
    QString rejectKeyId;
    // Stores an object as an upload would (test set-up); returns its service time.
    qint64 putFile(const QString &key, const QByteArray &bytes);
    // Uploads of these object keys, and of any key whose last segment is one of
    // refusedUploadNames, are refused with 403, as object storage refuses a write its access rules
    // forbid.
    QSet<QString> refusedUploadKeys;
    QSet<QString> refusedUploadNames;
    // Notes by account name, then by note id. Changed here directly, they count from the next
    // request that is not an exchange batch ("/doc/list/v2"), as a synchronisation starts.
    QHash<QString, QHash<QString, ServerNote>> notes;
    // Replaces the next "/doc/list/v2" (and "/doc/save") reply's data with this text when set;
    // cleared once used. For hostile-reply tests.
    QByteArray nextListData;
    // Every "/doc/list/v2" batch after this many answers with an error (-1: never).
    int failListAfter = -1;
    // The service clock: strictly increasing milliseconds.
    qint64 tick();
    // Entries added as they stand to every "/doc/check-all" reply, and records to every
    // "/doc/list/v2" reply (ids that are no note ids, records of the wrong shape).
    QJsonArray extraCheckAll;
    QJsonArray extraListRecords;
    // A field post ("/doc/extra-save/v2") whose "updateTime" is older than the service's last
    // change of the note is refused with "syncTime" 0, as the service keeps the newer copy.
    bool keepNewerFields = true;
    QList<Request> requests;
    QString code = QStringLiteral("123456");
    // Printed lines (codes sent, sign-ins) go here too when set (the command-line server).
    bool verbose = false;

    // ---- The chat-completion service: "/compatible-mode/v1/chat/completions" ----
    // Streams its answer as server-sent events over a chunked reply: pieces that split lines,
    // comments, CRLF and LF line ends, a multi-line data field, an event without choices, then
    // "[DONE]". A missing or wrong bearer key gets HTTP 401.
    static constexpr const char *kChatPath = "/compatible-mode/v1/chat/completions";
    QString chatKey = QStringLiteral("test-ai-key");
    struct ChatReply
    {
        QByteArray stream;      // the event stream's bytes
        int pieceSize = 23;     // written in pieces of this many bytes
        int dropAfter = -1;     // the connection is cut after this many pieces (-1: never)
        int status = 200;
    };
    // Replies of the next chat requests, taken from the front; the default answer when empty.
    QList<ChatReply> chatReplies;
    int chatPieceDelayMs = 2;
    // The default answer: for "deepseek-r1" a reasoning first; the content names the question.
    [[nodiscard]] static ChatReply chatAnswer(const QString &model, const QString &question);
    // An event stream of these reasoning and content pieces, ended by "[DONE]".
    [[nodiscard]] static QByteArray chatStream(const QStringList &reasoning, const QStringList &content);

    // The requests whose path is `path`.
    [[nodiscard]] QList<Request> requestsTo(const QString &path) const;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct FaultSetting
    {
        Fault fault = Fault::None;
        int delayMs = 0;
    };
    struct Answer
    {
        int status = 200;
        QByteArray contentType = "application/json";
        QByteArray body;
    };
    Answer api(const QString &path, const QByteArray &body, const QByteArray &token, Fault fault);
    Answer sync(const QString &path, const QJsonObject &body, QHash<QString, ServerNote> &mine, bool *handled);
    QJsonObject returned(const QHash<QString, ServerNote> &mine, const QString &id) const;
    QJsonObject accept(QHash<QString, ServerNote> &mine, const QJsonObject &record);
    void setParent(QHash<QString, ServerNote> &mine, const QString &id, const QString &parent);
    // Takes the child index of the account being served from its records.
    void indexKids(const QHash<QString, ServerNote> &mine);
    Answer files_(const QString &method, const QString &path, const QByteArray &body);
    // The 403 of an upload of `key` that refusedUploadKeys names.
    [[nodiscard]] std::optional<Answer> refusedUpload(const QString &key) const;
    // `list` with `extras` appended.
    [[nodiscard]] static QJsonArray withExtras(QJsonArray list, const QJsonArray &extras);
    // Whether the field post `body` is older than what the service holds of `note`.
    [[nodiscard]] bool refusesFieldPost(const ServerNote &note, const QJsonObject &body) const;
    static void send(QTcpSocket *socket, const Answer &answer, bool truncated);
    void chat(const Request &request, QTcpSocket *socket);

    QHash<QString, FaultSetting> m_faults;
    QHash<QString, bool> m_expired; // token -> expired
    int m_nextUser = 1000;
    qint64 m_clock = 0;
    int m_listCalls = 0;
    // Note ids by the "parentId" of their record, per account ("childs" without a scan of every
    // note); m_mineKids is the one of the account being served.
    QHash<QString, QHash<QString, QSet<QString>>> m_kids;
    QHash<QString, QSet<QString>> *m_mineKids = nullptr;
};
