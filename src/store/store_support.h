#pragma once

#include <QJsonValue>
#include <QString>
#include <QVariant>

// Sets *error to `text` when the caller asked for the reason of a failure.
inline void setErrorText(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// The text form of a stored value: strings as they are, anything else (a number, for example)
// printed; null and missing give the empty text.
[[nodiscard]] inline QString storedText(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isNull() || v.isUndefined())
        return QString();
    return v.toVariant().toString();
}
