#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// A colour of the Material Design palette with its shades (50 … 900, or 100/200/400/700 for the
// accents), in ascending order.
struct MaterialSwatch
{
    QString name;
    QColor color;                             // the swatch's own colour
    QList<std::pair<int, QColor>> shades;     // (shade, colour), ascending

    [[nodiscard]] std::optional<QColor> shade(int value) const;
};

namespace material_colors {

// The 24 swatches of the general colour dialog: black, white, then the palette colours.
[[nodiscard]] const QList<MaterialSwatch> &colorDialogSwatches();
// The 10 colours of the fixed-colour dialog, in order.
[[nodiscard]] const QList<MaterialSwatch> &specificColors();

} // namespace material_colors
