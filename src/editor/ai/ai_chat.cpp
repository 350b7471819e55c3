/*
 * Sends a question with a note's earlier messages to a chat service and streams the answer back
 * into the note. askAliApi reads the settings, builds the request and starts an AiChatStream,
 * which feeds the reply through its parser and emits the data of each event. The handlers
 * connected there decode that data with readEvent, gather the text and, at the end mark, stop the
 * stream and save the conversation. A transport error leads to a new post until the retries are
 * used up, while an HTTP status of 300 or above ends the stream at once.
 */
#include "editor/ai/ai_chat.h"

#include "store/credential_store.h"
#include "store/entity.h"
#include "store/note_machine.h"
#include "store/preference_store.h"

#include <QHostAddress>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

Q_LOGGING_CATEGORY(lcAi, "kavenda.editor.ai", QtInfoMsg)

namespace ai {

const QStringList &modelLabels()
{
    static const QStringList labels{QStringLiteral("DeepSeek-V3"), QStringLiteral("DeepSeek-R1"),
                                    QStringLiteral("Qianwen-turbo"), QStringLiteral("Qianwen-Plus")};
    return labels;
}

QString modelId(const QString &label)
{
    if (label == QLatin1String("DeepSeek-V3"))
        return QStringLiteral("deepseek-v3");
    if (label == QLatin1String("DeepSeek-R1"))
        return QStringLiteral("deepseek-r1");
    if (label == QLatin1String("Qianwen-Plus"))
        return QStringLiteral("qwen-plus");
    // Serves "Qianwen-turbo" and also any label not matched above, so a request always names a
    // model.
    return QStringLiteral("qwen-turbo");
}

QString cleanQuestion(QString text)
{
    // Line breaks go first, so a term split over two lines is still matched below. They are
    // removed without a space: "a", break, "b" becomes "ab".
    text.remove(QLatin1Char('\n'));
    static const QStringList masked{QStringLiteral("亚洲发达国家"), QStringLiteral("白纸革命"), QStringLiteral("1989年"),
                                    QStringLiteral("八九民运"),     QStringLiteral("一九八九年"), QStringLiteral("89民运"),
                                    QStringLiteral("Quenvaro")};
    for (const QString &term : masked)
        text.replace(term, QStringLiteral("****"));
    return text;
}

OrderedJson requestBody(const OrderedJson &messages, const QString &question, const QString &label)
{
    // Works on a copy, so the caller's messages stay unchanged; anything but a list counts as an
    // empty history.
    OrderedJson list = messages.is_array() ? messages : OrderedJson::array();
    OrderedJson asked = OrderedJson::object();
    asked["role"] = "user";
    asked["content"] = question.toStdString();
    list.push_back(std::move(asked));
    OrderedJson body = OrderedJson::object();
    body["model"] = modelId(label).toStdString();
    body["messages"] = std::move(list);
    body["stream"] = true;
    body["stream_options"] = OrderedJson{{"include_usage", true}};
    body["enable_search"] = true;
    body["temperature"] = 1.2;
    return body;
}

StreamEvent readEvent(const QString &data)
{
    StreamEvent event;
    // Only an event that is nothing but the end mark ends the answer: an answer may mention it.
    if (data.trimmed() == QLatin1String("[DONE]")) {
        event.done = true;
        return event;
    }
    const std::string bytes = data.toStdString();
    const OrderedJson json = parseJsonOrDiscarded(bytes);
    if (json.is_discarded() || !json.is_object()) {
        event.valid = false;
        event.error = QStringLiteral("not a JSON object");
        return event;
    }
    const auto choices = json.find("choices");
    if (choices == json.end())
        return event;
    if (!choices->is_array()) {
        event.valid = false;
        event.error = QStringLiteral("\"choices\" is not a list");
        return event;
    }
    // A chunk that only reports usage, as asked for with include_usage, has an empty list here. It
    // is valid and simply brings no text.
    if (choices->empty())
        return event;
    const OrderedJson &first = choices->front();
    const auto delta = first.is_object() ? first.find("delta") : first.end();
    if (!first.is_object() || delta == first.end() || !delta->is_object()) {
        event.valid = false;
        event.error = QStringLiteral("no \"delta\" in the first choice");
        return event;
    }
    // A missing, null or otherwise non-string field gives an empty string, so a delta with only
    // one of the two texts is fine.
    auto text = [&](const char *name) {
        const auto it = delta->find(name);
        return it != delta->end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
    };
    event.content = text("content");
    event.reasoning = text("reasoning_content");
    return event;
}

// An empty address passes because it stands for "not set", which lets write() clear the setting;
// endpoint() rejects it separately. Plain http is limited to this machine, since the API key
// travels in a request header.
bool isAllowedAddress(const QString &address)
{
    const QString text = address.trimmed();
    if (text.isEmpty())
        return true;
    const QUrl url(text);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost"))
        return true;
    // Only a literal IP address parses here; no name is looked up, so any http host name other
    // than localhost is refused.
    const QHostAddress ip(host);
    return !ip.isNull() && ip.isLoopback();
}

ServiceSettings ServiceSettings::read(NoteMachine &notes)
{
    ServiceSettings settings;
    settings.baseAddress =
        notes.preferences().getString(QString::fromLatin1(kBaseAddressKey)).value_or(QString()).trimmed();
    settings.apiKey = notes.credentials().read(QString::fromLatin1(kApiKeyCredential)).value_or(QString());
    return settings;
}

bool ServiceSettings::write(NoteMachine &notes, const QString &baseAddress, const QString &apiKey)
{
    if (!isAllowedAddress(baseAddress))
        return false;
    QString address = baseAddress.trimmed();
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    notes.preferences().setString(QString::fromLatin1(kBaseAddressKey), address);
    notes.preferences().sync();
    // A blank key leaves the stored one in place, so the address can be changed without entering
    // the key again.
    if (!apiKey.trimmed().isEmpty())
        notes.credentials().write(QString::fromLatin1(kApiKeyCredential), apiKey.trimmed());
    return true;
}

QUrl ServiceSettings::endpoint() const
{
    QString base = baseAddress.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // The empty case needs its own test because isAllowedAddress accepts it. The invalid URL
    // returned tells the caller there is nowhere to post.
    if (base.isEmpty() || !isAllowedAddress(base))
        return {};
    const QUrl url(base + QStringLiteral("/compatible-mode/v1/chat/completions"));
    return url.isValid() ? url : QUrl();
}

} // namespace ai

AiChatStream::AiChatStream(QNetworkAccessManager &network, QNetworkRequest request, QByteArray body, Options options,
                           QObject *parent)
    : QObject(parent)
    , m_network(network)
    , m_request(std::move(request))
    , m_body(std::move(body))
    , m_options(options)
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &AiChatStream::post);
}

AiChatStream::~AiChatStream()
{
    cancel();
}

void AiChatStream::start()
{
    m_stopped = false;
    post();
}

void AiChatStream::cancel()
{
    m_stopped = true;
    m_retry.stop();
    if (QNetworkReply *reply = m_reply.data()) {
        // The pointer is cleared and the signals are disconnected before abort(), which emits
        // finished() at once and would otherwise run onFinished for a cancelled reply.
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void AiChatStream::post()
{
    if (m_stopped)
        return;
    // The first post counts too: with maxRetries 2, the third failure is the first with attempts
    // above the limit, so at most three posts are made.
    ++m_attempts;
    // Drops any half-received event of a broken attempt, which would otherwise run into the first
    // event of the new one.
    m_parser.reset();
    QNetworkReply *reply = m_network.post(m_request, m_body);
    m_reply = reply;
    connect(reply, &QNetworkReply::readyRead, this, &AiChatStream::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &AiChatStream::onFinished);
}

void AiChatStream::onReadyRead()
{
    QPointer<QNetworkReply> reply = m_reply;
    if (!reply)
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300)
        return; // the error reply is read when it has finished
    const QStringList events = m_parser.feed(reply->readAll());
    // A listener may delete or cancel this stream while handling an event. After each emit the
    // guard is tested first, since the members can be read only if the object still exists; the
    // remaining events are then dropped.
    QPointer<AiChatStream> self(this);
    for (const QString &data : events) {
        emit eventData(data);
        if (!self || m_stopped || m_reply != reply)
            return;
    }
}

void AiChatStream::onFinished()
{
    QNetworkReply *reply = m_reply.data();
    if (!reply)
        return;
    // Takes in the last bytes before judging the result. They may hold the end mark, whose handler
    // cancels the stream, and then there is nothing more to report.
    if (reply->bytesAvailable() > 0 && reply->error() == QNetworkReply::NoError)
        onReadyRead();
    if (m_stopped || m_reply != reply)
        return;
    m_reply = nullptr;
    // Deletion waits for the event loop, so the status and error can still be read below.
    reply->deleteLater();
    m_parser.finish();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    // Must come before the error test: Qt also reports 4xx and 5xx replies as network errors,
    // which would then be retried.
    if (status >= 300) {
        // The service answered and refused: a re-post would be refused again.
        qCWarning(lcAi) << "the chat service refused the request: HTTP" << status;
        m_stopped = true;
        emit failed(QStringLiteral("HTTP %1").arg(status));
        return;
    }
    if (error != QNetworkReply::NoError) {
        qCWarning(lcAi) << "chat stream transport error:" << reply->errorString();
        if (m_attempts > m_options.maxRetries) {
            m_stopped = true;
            emit failed(reply->errorString());
            return;
        }
        // Sent before the timer starts, so listeners can discard the partial answer. One of them
        // may also cancel, hence the check before the retry is armed.
        emit restarted();
        if (!m_stopped)
            m_retry.start(qMax(0, m_options.retryDelayMs));
        return;
    }
    m_stopped = true;
    emit ended();
}

// Returns null, with nothing sent, when the settings are not usable. The note is read only during
// this call; when the answer is complete, noteNow supplies the entity to save to, and a null
// result skips saving but still reports the answer.
AiChatStream *askAliApi(NoteMachine &notes, QNetworkAccessManager &network, const Entity &note,
                        std::function<Entity *()> noteNow, const QString &question, const QString &label, AiAskHandlers handlers, QObject *owner,
                        AiChatStream::Options options)
{
    const ai::ServiceSettings settings = ai::ServiceSettings::read(notes);
    if (!settings.isUsable())
        return nullptr;
    const OrderedJson body = ai::requestBody(note.messages, question, label);
    QNetworkRequest request(settings.endpoint());
    request.setRawHeader("Authorization", "Bearer " + settings.apiKey.toUtf8());
    request.setRawHeader("Accept", "text/event-stream");
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Cache-Control", "no-cache");
    // A redirect is not followed, so the key in the Authorization header goes only to the
    // configured address; the 3xx status then ends the stream as failed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    auto *stream = new AiChatStream(network, request, QByteArray::fromStdString(compactBytes(body)), options, owner);
    // The handlers below capture by copy, so what they change together is held through shared
    // pointers. The messages already include the new question, but reach the note only with the
    // finished answer.
    auto sofar = std::make_shared<QString>();
    auto messages = std::make_shared<OrderedJson>(body["messages"]);
    auto finished = std::make_shared<bool>(false);
    QObject::connect(stream, &AiChatStream::eventData, stream, [=](const QString &data) {
        if (*finished)
            return;
        const ai::StreamEvent event = ai::readEvent(data);
        if (event.done) {
            *finished = true;
            // Stopping first means neither ended nor failed can follow a completed answer.
            stream->cancel();
            OrderedJson answer = OrderedJson::object();
            answer["role"] = "assistant";
            // Holds the reasoning as well as the content, in the order they arrived.
            answer["content"] = sofar->toStdString();
            messages->push_back(std::move(answer));
            if (Entity *entity = noteNow ? noteNow() : nullptr) {
                Entity::Update update;
                update.messages = *messages;
                entity->update(update);
                QString error;
                if (!entity->save(&error))
                    qCWarning(lcAi) << "note" << entity->id << "not saved:" << error;
            }
            if (handlers.piece)
                handlers.piece(true, QString(), QString(), *sofar);
            return;
        }
        // One unreadable event is logged and skipped; the stream goes on.
        if (!event.valid) {
            qCWarning(lcAi).noquote() << "ERROR: " + event.error;
            return;
        }
        *sofar += event.content;
        *sofar += event.reasoning;
        if ((!event.reasoning.isEmpty() || !event.content.isEmpty()) && handlers.piece)
            handlers.piece(false, event.reasoning, event.content, *sofar);
    });
    QObject::connect(stream, &AiChatStream::restarted, stream, [=] {
        // A retry posts the same request from the beginning, so keeping the old text would double
        // the start of the answer.
        sofar->clear();
        if (handlers.restarted)
            handlers.restarted();
    });
    // The end mark cancels the stream before it can emit this signal, so arriving here means the
    // reply closed without one and the answer is not saved.
    QObject::connect(stream, &AiChatStream::ended, stream, [=] {
        if (!*finished && handlers.failed)
            handlers.failed(QStringLiteral("the stream ended without [DONE]"));
    });
    QObject::connect(stream, &AiChatStream::failed, stream, [=](const QString &reason) {
        if (!*finished && handlers.failed)
            handlers.failed(reason);
    });
    stream->start();
    return stream;
}

#include "moc_ai_chat.cpp"
