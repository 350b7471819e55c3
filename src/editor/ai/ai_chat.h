#pragma once

#include "editor/ai/event_stream_parser.h"
#include "store/json_util.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class Entity;
class NoteMachine;
class QNetworkAccessManager;
class QNetworkReply;

// The AI assistant's side of the outside chat-completion service: the model labels, the request,
// the event stream and what its events carry.
namespace ai {

// The labels in the order the panel lists them.
[[nodiscard]] const QStringList &modelLabels();
// The service's model id for a label ("qwen-turbo" for any label it does not know).
[[nodiscard]] QString modelId(const QString &label);
// The question as it is written and sent: line breaks removed, the masked terms as "****".
[[nodiscard]] QString cleanQuestion(QString text);
// The request body: model, the conversation with the question appended, streaming on.
[[nodiscard]] OrderedJson requestBody(const OrderedJson &messages, const QString &question, const QString &label);

// What one event's data carries.
struct StreamEvent
{
    bool done = false;      // the data is "[DONE]"
    bool valid = true;      // false: not JSON of the expected shape (see error)
    QString reasoning;
    QString content;
    QString error;
};
[[nodiscard]] StreamEvent readEvent(const QString &data);

// The service's base address (a preference) and API key (the credential store). Neither has a
// built-in value, and the key is never logged or written anywhere else.
struct ServiceSettings
{
    static constexpr const char *kBaseAddressKey = "ai_base_url";
    static constexpr const char *kApiKeyCredential = "ai_api_key";

    QString baseAddress;
    QString apiKey;

    [[nodiscard]] static ServiceSettings read(NoteMachine &notes);
    // Stores the address; an empty key leaves the stored key alone. False when the address is
    // refused (neither https nor plain http to this computer). A key the keyring does not keep is
    // held for this session, as the login is (CredentialCache::isSessionOnly()).
    static bool write(NoteMachine &notes, const QString &baseAddress, const QString &apiKey);
    // The chat-completion endpoint; invalid when no usable address is set.
    [[nodiscard]] QUrl endpoint() const;
    [[nodiscard]] bool isUsable() const { return endpoint().isValid() && !apiKey.isEmpty(); }
};
// https, or plain http only to a loopback host; empty counts as allowed (not set).
[[nodiscard]] bool isAllowedAddress(const QString &address);

} // namespace ai

// One streaming POST: delivers each event's data text as it arrives and posts the same request
// again `retryDelayMs` after a transport error (at most `maxRetries` times, then it fails). An
// error reply of the service (an HTTP error status) fails at once.
class AiChatStream : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        int retryDelayMs = 5000;
        int maxRetries = 3;
    };
    AiChatStream(QNetworkAccessManager &network, QNetworkRequest request, QByteArray body, Options options,
                 QObject *parent = nullptr);
    ~AiChatStream() override;

    void start();
    // Stops the stream; no signal follows.
    void cancel();
    [[nodiscard]] int attempts() const { return m_attempts; }

signals:
    void eventData(const QString &data);
    // The request is posted again after a transport error; what came before is void.
    void restarted();
    // The reply ended without an error.
    void ended();
    void failed(const QString &reason);

private:
    void post();
    void onReadyRead();
    void onFinished();

    QNetworkAccessManager &m_network;
    QNetworkRequest m_request;
    QByteArray m_body;
    Options m_options;
    QPointer<QNetworkReply> m_reply;
    EventStreamParser m_parser;
    QTimer m_retry;
    int m_attempts = 0;
    bool m_stopped = false;
};

// NoteMachine.askAliApi: posts the note's conversation with `question` for the model `label` and
// follows the stream. `piece` gets every event that carries text (done false, the reasoning and
// content pieces, the answer so far) and, once "[DONE]" came and the conversation is stored in the
// note and saved, done true with the whole answer. `restarted` runs when the request is posted
// again after a transport error (the answer starts over); `failed` when the service refused or
// the stream ended for good without "[DONE]". Returns the stream (owned by `owner`), or null with
// `failed` not called when the service is not usable.
struct AiAskHandlers
{
    std::function<void(bool done, const QString &reasoning, const QString &content, const QString &sofar)> piece;
    std::function<void()> restarted;
    std::function<void(const QString &reason)> failed;
};
// `note` is the note asked in; `noteNow` finds it again when the answer is complete (null when it
// is gone or no longer loaded: the conversation is then not stored).
AiChatStream *askAliApi(NoteMachine &notes, QNetworkAccessManager &network, const Entity &note,
                        std::function<Entity *()> noteNow, const QString &question, const QString &label, AiAskHandlers handlers, QObject *owner,
                        AiChatStream::Options options = {});
