#pragma once

#include <QColor>
#include <QString>

#include <optional>

// A text style of a highlight theme: only what the theme's rules set.
struct HighlightStyle
{
    std::optional<QColor> color;
    std::optional<QColor> background;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    // Set on the base style of a highlighted block only.
    QString fontFamily;
    double letterSpacing = 0;

    bool operator==(const HighlightStyle&) const = default;
};
