/*
 * Turns an HTTP status and body into one ApiReply by ruling out failures in turn: the status, the
 * JSON, then the envelope's code, with data taken over only on success.
 */
#include "cloud/reply_envelope.h"

#include "store/stored_json.h"

ApiReply unwrapEnvelope(int status, const QByteArray &body, const QString &requestError)
{
    ApiReply reply;
    if (status != 200) {
        reply.message = requestError + QStringLiteral(": ") + QString::number(status);
        return reply;
    }
    std::optional<OrderedJson> parsed = parseStoredJson(std::string_view(body.constData(), size_t(body.size())));
    if (!parsed || !parsed->is_object()) {
        reply.message = requestError + QStringLiteral(": invalid reply");
        return reply;
    }
    OrderedJson &envelope = *parsed;
    // Starting at 1 makes a missing or non-numeric code a failure, shown as "code:1" when there is
    // no message. A code of 0.0 is parsed as a double, becomes 0 and succeeds.
    qint64 code = 1;
    if (const auto it = envelope.find("code"); it != envelope.end()) {
        if (it->is_number_integer())
            code = it->get<qint64>();
        else if (it->is_number())
            code = qint64(it->get<double>());
    }
    QString message;
    if (const auto it = envelope.find("message"); it != envelope.end() && it->is_string())
        message = fromStd(it->get<std::string>());
    if (code != 0) {
        reply.message = message.isEmpty() ? QStringLiteral("code:") + QString::number(code) : message;
        return reply;
    }
    reply.ok = true;
    if (const auto it = envelope.find("data"); it != envelope.end() && (it->is_object() || it->is_array()))
        reply.data = std::move(*it);
    return reply;
}
