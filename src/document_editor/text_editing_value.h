#pragma once

#include <QString>

// The plain-text value the input method edits: a text, its selection and the composing (pre-edit)
// range. Offsets are UTF-16 code units; -1 means none.
struct TextEditingValue {
    QString text;
    int selectionBase = -1;
    int selectionExtent = -1;
    int composingStart = -1;
    int composingEnd = -1;

    static TextEditingValue empty() { return TextEditingValue{QString(), -1, -1, -1, -1}; }
    int selectionStart() const { return qMin(selectionBase, selectionExtent); }
    int selectionEnd() const { return qMax(selectionBase, selectionExtent); }
    bool hasComposing() const { return composingStart >= 0 && composingEnd > composingStart; }

    friend bool operator==(const TextEditingValue&, const TextEditingValue&) = default;
};
