#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>

// The outcome of rendering one formula: an SVG drawing, or the error LaTeX reported.
struct LatexRenderResult
{
    bool ok = false;
    QByteArray svg;       // the drawing, glyphs as paths (no fonts needed to show it)
    QSizeF size;          // its size in pixels at the font size asked for
    QString error;        // why it failed (LaTeX's message, a time-out, a missing program)
    bool fromCache = false;

    [[nodiscard]] bool isValid() const { return ok; }
};
