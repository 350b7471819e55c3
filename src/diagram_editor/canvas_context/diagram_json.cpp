/*
 * Reads typed values out of parsed JSON objects by key, and turns points, sizes and optional
 * strings back into JSON. The keyed readers share one lookup, which answers null for a missing
 * key, and one failure helper, which fills the error text and gives the false they return. An
 * output is meaningful only after a reader returned true. A separate recursive check finds numbers
 * that JSON text cannot hold.
 */
#include "diagram_editor/canvas_context/diagram_json.h"

#include <cmath>
#include <limits>

namespace diagram_json {

namespace {

// Always returns false, so a reader can report and leave in one statement; a null `error` just
// drops the text.
bool fail(QString *error, const char *key, const char *what)
{
    if (error)
        *error = QStringLiteral("\"%1\": %2").arg(QString::fromLatin1(key), QString::fromLatin1(what));
    return false;
}

// A value that is not an object counts as having no such key: required readers report it as
// "missing", while readers with a fallback succeed with the fallback.
const OrderedJson *member(const OrderedJson &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

bool realOf(const OrderedJson &value, double &out)
{
    if (!value.is_number())
        return false;
    // Written before the finite check, so `out` may hold an infinity when this returns false.
    out = value.get<double>();
    return std::isfinite(out);
}

} // namespace

bool isObject(const OrderedJson &value)
{
    return value.is_object();
}

bool readString(const OrderedJson &object, const char *key, QString &out, QString *error)
{
    const OrderedJson *value = member(object, key);
    if (!value)
        return fail(error, key, "missing");
    if (!value->is_string())
        return fail(error, key, "not a string");
    out = fromStd(value->get_ref<const std::string &>());
    return true;
}

bool readNullableString(const OrderedJson &object, const char *key, std::optional<QString> &out, QString *error)
{
    const OrderedJson *value = member(object, key);
    if (!value || value->is_null()) {
        out.reset();
        return true;
    }
    if (!value->is_string())
        return fail(error, key, "not a string or null");
    out = fromStd(value->get_ref<const std::string &>());
    return true;
}

// Only a missing key or null takes the fallback: an empty string that is present is kept, and a
// number is an error.
bool readStringOr(const OrderedJson &object, const char *key, const QString &fallback, QString &out, QString *error)
{
    const OrderedJson *value = member(object, key);
    if (!value || value->is_null()) {
        out = fallback;
        return true;
    }
    if (!value->is_string())
        return fail(error, key, "not a string");
    out = fromStd(value->get_ref<const std::string &>());
    return true;
}

bool readInt(const OrderedJson &object, const char *key, int &out, QString *error)
{
    const OrderedJson *value = member(object, key);
    if (!value)
        return fail(error, key, "missing");
    // is_number_integer() is true for unsigned values too, so those are left to the branch below;
    // read as int64, one above its maximum would turn negative and give a misleading range check.
    if (value->is_number_integer() && !value->is_number_unsigned()) {
        const auto number = value->get<std::int64_t>();
        if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
            return fail(error, key, "out of range");
        out = int(number);
        return true;
    }
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        // Only the upper bound matters here. For example 3000000000 is refused, as it exceeds
        // 2147483647.
        if (number > std::uint64_t(std::numeric_limits<int>::max()))
            return fail(error, key, "out of range");
        out = int(number);
        return true;
    }
    // Floating-point values end up here even when whole: 80.0 is refused, 80 is accepted.
    return fail(error, key, "not an integer");
}

bool readIntOr(const OrderedJson &object, const char *key, int fallback, int &out, QString *error)
{
    const OrderedJson *value = member(object, key);
    if (!value || value->is_null()) {
        out = fallback;
        return true;
    }
    // A value that is present gets the full type and range checks; a bad one fails instead of
    // taking the fallback.
    return readInt(object, key, out, error);
}

bool readReal(const OrderedJson &object, const char *key, double &out, QString *error)
{
    const OrderedJson *value = member(object, key);
    if (!value)
        return fail(error, key, "missing");
    if (!realOf(*value, out))
        return fail(error, key, "not a number");
    return true;
}

bool readPoint(const OrderedJson &value, QPointF &out)
{
    // Anything after the first two numbers (a third coordinate) is not ours to read.
    if (!value.is_array() || value.size() < 2)
        return false;
    // Both coordinates go to locals first, so `out` stays as it was when either one is bad.
    double x = 0;
    double y = 0;
    if (!realOf(value[0], x) || !realOf(value[1], y))
        return false;
    out = QPointF(x, y);
    return true;
}

bool readPointAt(const OrderedJson &object, const char *key, QPointF &out, QString *error)
{
    const OrderedJson *value = member(object, key);
    if (!value)
        return fail(error, key, "missing");
    if (!readPoint(*value, out))
        return fail(error, key, "not a pair of numbers");
    return true;
}

bool readSizeAt(const OrderedJson &object, const char *key, QSizeF &out, QString *error)
{
    QPointF pair;
    if (!readPointAt(object, key, pair, error))
        return false;
    // Sizes are stored like points, [width, height]; negative values pass through unchecked.
    out = QSizeF(pair.x(), pair.y());
    return true;
}

bool readStringList(const OrderedJson &object, const char *key, QStringList &out, QString *error)
{
    const OrderedJson *value = member(object, key);
    if (!value)
        return fail(error, key, "missing");
    if (!value->is_array())
        return fail(error, key, "not an array");
    // Cleared only once the value is known to be an array. A bad element further on leaves the
    // strings before it in `out`.
    out.clear();
    out.reserve(qsizetype(value->size()));
    for (const OrderedJson &element : *value) {
        if (!element.is_string())
            return fail(error, key, "holds a value that is not a string");
        out.append(fromStd(element.get_ref<const std::string &>()));
    }
    return true;
}

OrderedJson pointJson(const QPointF &point)
{
    return OrderedJson::array({point.x(), point.y()});
}

// Width comes first, the order readSizeAt() expects.
OrderedJson sizeJson(const QSizeF &size)
{
    return OrderedJson::array({size.width(), size.height()});
}

OrderedJson nullableString(const std::optional<QString> &text)
{
    // No value becomes null, while an empty text stays a string, so readNullableString() can tell
    // the two apart.
    return text ? OrderedJson(toStd(*text)) : OrderedJson(nullptr);
}

bool allFinite(const OrderedJson &value)
{
    switch (value.type()) {
    case OrderedJson::value_t::number_float:
        return std::isfinite(value.get<double>());
    case OrderedJson::value_t::array:
    case OrderedJson::value_t::object:
        // For an object this visits the values, not the keys. [1, {"a": infinity}] descends into
        // the inner object and stops there with false.
        for (const OrderedJson &element : value) {
            if (!allFinite(element))
                return false;
        }
        return true;
    // Integers, strings, booleans and null cannot be NaN or infinite.
    default:
        return true;
    }
}

} // namespace diagram_json
