#pragma once

#include "document_editor/text_editing_value.h"

#include <QString>

// What the user did to the editing value, worked out by comparing the stored value with the one
// the input method reports. Offsets are in the stored value's text.
struct ImeEditDescription {
    enum class Type { Null, EndInsert, FrondInsert, MidInsert, Replace, Delete, UnKnow };

    Type type = Type::Null;
    // The document selection was expanded when the value arrived.
    bool hasSelection = false;
    // The text to insert.
    QString text;
    // The replaced or deleted range [start, end) of the stored text (for inserts start == end).
    int start = 0;
    int end = 0;
    // The caret wanted afterwards in the incoming text; -1 for none.
    int newS = -1;

    friend bool operator==(const ImeEditDescription&, const ImeEditDescription&) = default;
};

// "Null", "EndInsert", "FrondInsert", "MidInsert", "Replace", "Delete", "UnKnow".
QString toString(ImeEditDescription::Type type);

// Compares two editing values by their common prefix and suffix, so that exactly what changed is
// replaced: an insertion keeps every existing character (a composition of any script, kana
// included, is an insertion while it grows and a replacement when it is committed), a deletion
// names exactly the characters that vanished, and typing over a selection replaces it. The
// incoming caret decides where a repeated character was inserted.
[[nodiscard]] ImeEditDescription diffEditingValues(const TextEditingValue& previous, const TextEditingValue& incoming,
                                                   bool hasSelection);
