#pragma once

#include "store/json_util.h"

#include <QByteArray>
#include <QString>

// What a request to the cloud service came back with, once the reply envelope
// {"code", "message", "data"} is unwrapped: either the envelope's data, or a request error with a
// message the user can read.
struct ApiReply
{
    bool ok = false;
    // On failure, the message to show.
    QString message;
    // On success, the envelope's "data" when it is an object or an array; null otherwise (absent).
    OrderedJson data;
    // The request was never sent: it needed a login token and none is stored.
    bool refused = false;
};

// Unwraps the reply of a request that reached the service with HTTP status `status` (2xx) and
// `body`. `requestError` is the localised "Request error" text. Code 0 gives the data; another code
// fails with the envelope's message, or "code:" and the code; a 2xx status other than 200 fails
// with "<requestError>: <status>". A 200 reply that is not a JSON object fails with
// "<requestError>: invalid reply".
[[nodiscard]] ApiReply unwrapEnvelope(int status, const QByteArray &body, const QString &requestError);
