#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

// Every persisted or transmitted JSON document keeps its key order and number
// forms, so the store works with nlohmann's ordered_json throughout.
using OrderedJson = nlohmann::ordered_json;

[[nodiscard]] inline std::string toStd(const QString& text) {
    return text.toStdString();
}

[[nodiscard]] inline QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// A JSON array of the strings of `list`.
[[nodiscard]] inline OrderedJson jsonList(const QStringList& list) {
    OrderedJson array = OrderedJson::array();
    for (const QString& item : list)
        array.push_back(toStd(item));
    return array;
}

// Compact JSON text (no white space), UTF-8 kept as is; invalid UTF-8 inside
// strings is replaced instead of throwing. Defined in json_util.cpp, so nlohmann's
// printer is compiled once instead of in every source that prints a value.
[[nodiscard]] QString dumpCompact(const OrderedJson& value);

// The same text as UTF-8 bytes, for writing (no detour through UTF-16).
[[nodiscard]] std::string compactBytes(const OrderedJson& value);

// The value of JSON text, or a discarded value (is_discarded()) when it is not JSON: nlohmann's
// parse without exceptions, compiled once in json_util.cpp. Text read from disk or received from a
// peer goes through parseStoredJson() instead, which also limits the nesting.
[[nodiscard]] OrderedJson parseJsonOrDiscarded(std::string_view text);

// A stored value printed as text: strings as they are, null as "null", numbers
// in decimal, true and false, anything else as its compact JSON text. Works for
// any nlohmann JSON flavour.
template <class Json>
[[nodiscard]] QString textForm(const Json& value) {
    if (value.is_string()) {
        // By reference: a note's text can be large, and a copy would hold it twice more.
        const std::string& text = value.template get_ref<const std::string&>();
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    if (value.is_null()) return QStringLiteral("null");
    if constexpr (std::is_same_v<Json, OrderedJson>)
        return dumpCompact(value);
    else
        return fromStd(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}
