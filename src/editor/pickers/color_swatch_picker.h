#pragma once

#include "editor/pickers/material_colors.h"

#include <QWidget>

// Circles of Material colours (diameter 45, 9 apart, left-aligned rows); the circle of the
// selected colour shows a check mark. With shades allowed, tapping a swatch reports its colour
// and opens its shades (a back circle first); tapping a shade reports that shade.
class ColorSwatchPicker : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDiameter = 45;
    static constexpr int kSpacing = 9;

    ColorSwatchPicker(QList<MaterialSwatch> swatches, bool allowShades, QWidget *parent = nullptr);

    void setSelectedColor(const std::optional<QColor> &color);
    [[nodiscard]] std::optional<QColor> selectedColor() const { return m_selected; }
    // The swatch whose shades are open, if any.
    [[nodiscard]] std::optional<int> openSwatch() const { return m_open; }
    // The swatch whose circle shows the check mark (the one of the selected colour, else the first
    // holding it as a shade); none while a swatch's shades are open or nothing matches.
    [[nodiscard]] std::optional<int> tickedSwatch() const;

    // Centre of the circle at `index` of what is shown now (the back circle is index 0 while a
    // swatch's shades are open).
    [[nodiscard]] QPoint circleCenter(int index) const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

signals:
    // A swatch (its index in the list) or one of its shades was tapped; `color` is what it shows.
    void swatchTapped(int swatch, const QColor &color);
    void shadeTapped(int swatch, int shade, const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    [[nodiscard]] int columns(int width) const;
    [[nodiscard]] int circleCount() const;
    [[nodiscard]] int indexAt(const QPoint &point) const;

    QList<MaterialSwatch> m_swatches;
    bool m_allowShades;
    std::optional<QColor> m_selected;
    std::optional<int> m_open;
};
