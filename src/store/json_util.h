#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// Every persisted or transmitted JSON document keeps its key order and number
// forms, so the store works with nlohmann's ordered_json throughout.
using OrderedJson = nlohmann::ordered_json;

[[nodiscard]] inline std::string toStd(const QString& text) {
    return text.toStdString();
}

[[nodiscard]] inline QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// Compact JSON text (no white space), UTF-8 kept as is; invalid UTF-8 inside
// strings is replaced instead of throwing.
[[nodiscard]] inline QString dumpCompact(const OrderedJson& value) {
    return fromStd(value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

// Parses `text`; none when it is not JSON.
[[nodiscard]] inline std::optional<OrderedJson> parseJson(const QString& text) {
    OrderedJson value = OrderedJson::parse(toStd(text), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}
