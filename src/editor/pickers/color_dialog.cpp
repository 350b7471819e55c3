/*
 * Connects a shade-enabled swatch picker to the dialog's current colour, so that both kinds of tap
 * end in setCurrentColor.
 */
#include "editor/pickers/color_dialog.h"

#include "editor/pickers/color_swatch_picker.h"

ColorDialog::ColorDialog(const QColor &initialColor, QWidget *parent)
    : SwatchDialog(new ColorSwatchPicker(material_colors::colorDialogSwatches(), true), initialColor, parent)
{
    picker()->setSelectedColor(initialColor);
    // A swatch tap already sets its main colour as current, while the picker opens the shades;
    // choosing a shade afterwards merely refines it.
    connect(picker(), &ColorSwatchPicker::swatchTapped, this,
            [this](int, const QColor &color) { setCurrentColor(color); });
    connect(picker(), &ColorSwatchPicker::shadeTapped, this,
            [this](int, int, const QColor &color) { setCurrentColor(color); });
}

std::optional<QColor> ColorDialog::pick(const QColor &initialColor, QWidget *parent)
{
    ColorDialog dialog(initialColor, parent);
    dialog.exec();
    return dialog.result();
}

#include "moc_color_dialog.cpp"
