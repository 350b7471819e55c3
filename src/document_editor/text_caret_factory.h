#pragma once

#include <QColor>

// How the caret of a selectable text looks.
struct TextCaretFactory {
    QColor color = Qt::black;
    double width = 1.2;
    double cornerRadius = 0;

    friend bool operator==(const TextCaretFactory&, const TextCaretFactory&) = default;
};
