#pragma once

#include <QString>
#include <QVariantMap>

// The replies of the store's and the cloud's calls: {"status": "OK", ...} or
// {"status": "ERROR", "msg": <message>}.
namespace StatusReply {

[[nodiscard]] inline QVariantMap ok(QVariantMap more = {})
{
    more.insert(QStringLiteral("status"), QStringLiteral("OK"));
    return more;
}

[[nodiscard]] inline QVariantMap error(const QString &message)
{
    return {{QStringLiteral("status"), QStringLiteral("ERROR")}, {QStringLiteral("msg"), message}};
}

[[nodiscard]] inline bool isOk(const QVariantMap &result)
{
    return result.value(QStringLiteral("status")).toString() == QLatin1String("OK");
}

} // namespace StatusReply
