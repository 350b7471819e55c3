#pragma once

#include <QColor>

// The theme colours the block views use besides the text styles (the caller copies them from the
// application theme; the defaults are the light theme's).
struct EditorPalette {
    bool dark = false;
    QColor onSurface = QColor(0xFF484848);
    QColor outline = QColor(0xFFF5F4F1);
    QColor pageBackground = QColor(0xFFFFFFFF);
    QColor primary = QColor(0xFF448AFF);

    friend bool operator==(const EditorPalette&, const EditorPalette&) = default;
};
