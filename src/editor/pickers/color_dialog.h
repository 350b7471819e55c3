#pragma once

#include "editor/pickers/swatch_dialog.h"

// The general colour dialog: 24 swatches with their shades; the current colour starts as the
// colour it is opened with, and every swatch or shade tapped becomes the current colour.
class ColorDialog : public SwatchDialog
{
    Q_OBJECT
public:
    explicit ColorDialog(const QColor &initialColor, QWidget *parent = nullptr);

    // Shows the dialog modally; the chosen colour, or none when cancelled.
    [[nodiscard]] static std::optional<QColor> pick(const QColor &initialColor, QWidget *parent = nullptr);
};
