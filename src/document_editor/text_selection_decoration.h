#pragma once

#include <QColor>

// How the selection highlight of a selectable text looks.
struct TextSelectionDecoration {
    QColor selectionColor;

    friend bool operator==(const TextSelectionDecoration&, const TextSelectionDecoration&) = default;
};
