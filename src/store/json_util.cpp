/*
 * Prints ordered JSON compactly and parses text without throwing; the QString form is converted
 * from the byte form.
 */
#include "store/json_util.h"

QString dumpCompact(const OrderedJson& value) {
    return fromStd(compactBytes(value));
}

std::string compactBytes(const OrderedJson& value) {
    return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

OrderedJson parseJsonOrDiscarded(std::string_view text) {
    return OrderedJson::parse(text, nullptr, false);
}
