#pragma once

#include "editor/pickers/swatch_dialog.h"

// The fixed-colour dialog: ten colours without shades. Tapping a colour makes its light tint
// (shade 100) the current colour; nothing is chosen until a colour is tapped.
class ColorDialogSpecific : public SwatchDialog
{
    Q_OBJECT
public:
    explicit ColorDialogSpecific(const QColor &initialColor, QWidget *parent = nullptr);

    [[nodiscard]] static std::optional<QColor> pick(const QColor &initialColor, QWidget *parent = nullptr);
};
