/*
 * Joins a picker without shades to the dialog, translating the tapped swatch index into the colour
 * to be chosen.
 */
#include "editor/pickers/color_dialog_specific.h"

#include "editor/pickers/color_swatch_picker.h"

ColorDialogSpecific::ColorDialogSpecific(const QColor &initialColor, QWidget *parent)
    : SwatchDialog(new ColorSwatchPicker(material_colors::specificColors(), false), std::nullopt, parent)
{
    picker()->setSelectedColor(initialColor);
    connect(picker(), &ColorSwatchPicker::swatchTapped, this, [this](int swatch, const QColor &) {
        // The index is valid here because the picker was built from this same list.
        const MaterialSwatch &tapped = material_colors::specificColors().at(swatch);
        // A swatch that has no shade 100 falls back to its main colour.
        setCurrentColor(tapped.shade(100).value_or(tapped.color));
    });
}

std::optional<QColor> ColorDialogSpecific::pick(const QColor &initialColor, QWidget *parent)
{
    ColorDialogSpecific dialog(initialColor, parent);
    dialog.exec();
    return dialog.result();
}

#include "moc_color_dialog_specific.cpp"
