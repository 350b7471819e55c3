#pragma once

#include "store/json_util.h"

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

// Strict readers of the diagram JSON's values. Each returns false and sets `error` (when given)
// for a missing key or a value of the wrong JSON type; a real accepts an integer as well ("80"
// reads as 80.0), an integer never accepts a fraction.
namespace diagram_json {

[[nodiscard]] bool isObject(const OrderedJson &value);

[[nodiscard]] bool readString(const OrderedJson &object, const char *key, QString &out, QString *error);
// A string or null; a missing key reads as null.
[[nodiscard]] bool readNullableString(const OrderedJson &object, const char *key, std::optional<QString> &out,
                                      QString *error);
// A string; `fallback` when the key is missing or null.
[[nodiscard]] bool readStringOr(const OrderedJson &object, const char *key, const QString &fallback, QString &out,
                                QString *error);
[[nodiscard]] bool readInt(const OrderedJson &object, const char *key, int &out, QString *error);
// An integer; `fallback` when the key is missing or null.
[[nodiscard]] bool readIntOr(const OrderedJson &object, const char *key, int fallback, int &out, QString *error);
[[nodiscard]] bool readReal(const OrderedJson &object, const char *key, double &out, QString *error);
// An array of two reals, [x, y] (further members are left unread).
[[nodiscard]] bool readPoint(const OrderedJson &value, QPointF &out);
[[nodiscard]] bool readPointAt(const OrderedJson &object, const char *key, QPointF &out, QString *error);
[[nodiscard]] bool readSizeAt(const OrderedJson &object, const char *key, QSizeF &out, QString *error);
[[nodiscard]] bool readStringList(const OrderedJson &object, const char *key, QStringList &out, QString *error);

[[nodiscard]] OrderedJson pointJson(const QPointF &point);
[[nodiscard]] OrderedJson sizeJson(const QSizeF &size);
[[nodiscard]] OrderedJson nullableString(const std::optional<QString> &text);

// True when no number anywhere in `value` is NaN or infinite (JSON cannot hold them).
[[nodiscard]] bool allFinite(const OrderedJson &value);

} // namespace diagram_json
