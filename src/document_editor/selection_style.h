#pragma once

#include <QColor>

// The colours of the caret and of the selection highlight, read by components from their
// extensions under "editor.selection_styles".
struct SelectionStyle {
    QColor caretColor;
    QColor selectionColor;

    SelectionStyle() = default;
    SelectionStyle(QColor caretColor, QColor selectionColor)
        : caretColor(std::move(caretColor)), selectionColor(std::move(selectionColor))
    {
    }

    friend bool operator==(const SelectionStyle& a, const SelectionStyle& b)
    {
        return a.caretColor == b.caretColor && a.selectionColor == b.selectionColor;
    }
    friend bool operator!=(const SelectionStyle& a, const SelectionStyle& b) { return !(a == b); }
};
