/*
 * Lays out colour circles in a wrapping grid, paints them and turns clicks into signals. The
 * widget has two modes, switched by m_open: empty shows the swatches, a set index shows that
 * swatch's shades behind a back circle at position 0. Painting, hit testing and height all derive
 * from circleCount() and circleCenter(), so they agree in either mode. A click changes the mode or
 * the selection, then asks for a new layout and a repaint.
 */
#include "editor/pickers/color_swatch_picker.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

ColorSwatchPicker::ColorSwatchPicker(QList<MaterialSwatch> swatches, bool allowShades, QWidget *parent)
    : QWidget(parent), m_swatches(std::move(swatches)), m_allowShades(allowShades)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// Changes the tick alone: no signal is emitted, and an open shade view stays open.
void ColorSwatchPicker::setSelectedColor(const std::optional<QColor> &color)
{
    m_selected = color;
    update();
}

int ColorSwatchPicker::columns(int width) const
{
    // One spacing is added to the width because n circles need only n - 1 gaps. The minimum of 1
    // keeps a very narrow widget from causing a division by zero in the callers.
    return std::max(1, (width + kSpacing) / (kDiameter + kSpacing));
}

int ColorSwatchPicker::circleCount() const
{
    // The extra one is the back circle.
    return m_open ? int(m_swatches.at(*m_open).shades.size()) + 1 : int(m_swatches.size());
}

int ColorSwatchPicker::heightForWidth(int width) const
{
    // Integer division rounded up: 24 circles in 5 columns give (24 + 4) / 5 = 5 rows, the last
    // holding 4.
    const int rows = (circleCount() + columns(width) - 1) / columns(width);
    return rows * kDiameter + std::max(0, rows - 1) * kSpacing;
}

QSize ColorSwatchPicker::sizeHint() const
{
    return {280, heightForWidth(280)};
}

QPoint ColorSwatchPicker::circleCenter(int index) const
{
    const int cols = columns(width());
    const int step = kDiameter + kSpacing;
    // The column is the remainder and the row the quotient: with 5 columns, index 7 lands in
    // column 2 of row 1, both counted from 0.
    return {(index % cols) * step + kDiameter / 2, (index / cols) * step + kDiameter / 2};
}

int ColorSwatchPicker::indexAt(const QPoint &point) const
{
    for (int i = 0; i < circleCount(); ++i) {
        const QPoint d = point - circleCenter(i);
        // Squared distances spare a square root. The rim counts as a hit, while the gaps and the
        // corners between circles belong to no circle and give -1.
        if (d.x() * d.x() + d.y() * d.y() <= (kDiameter / 2) * (kDiameter / 2))
            return i;
    }
    return -1;
}

std::optional<int> ColorSwatchPicker::tickedSwatch() const
{
    // With the shades open no swatch is on screen, and paintEvent ticks the matching shade by
    // itself.
    if (!m_selected || m_open)
        return std::nullopt;
    // One circle shows the selected colour: black and white share their greys.
    for (int i = 0; i < m_swatches.size(); ++i) {
        // Main colours of all swatches are tried before any shade, so a colour that is one
        // swatch's main colour and another's shade ticks the former.
        if (m_swatches.at(i).color == *m_selected)
            return i;
    }
    if (!m_allowShades)
        return std::nullopt;
    // A selected shade ticks the first swatch that contains it, so the user can see which swatch
    // to open.
    for (int i = 0; i < m_swatches.size(); ++i) {
        for (const auto &shade : m_swatches.at(i).shades) {
            if (shade.second == *m_selected)
                return i;
        }
    }
    return std::nullopt;
}

void ColorSwatchPicker::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto circle = [&](int index, const QColor &fill, bool checked) {
        const QPoint c = circleCenter(index);
        const QRectF r(c.x() - kDiameter / 2.0, c.y() - kDiameter / 2.0, kDiameter, kDiameter);
        p.setPen(QPen(QColor(0, 0, 0, 40), 1));
        p.setBrush(fill);
        // The half-pixel inset keeps the one-pixel outline inside the circle's square.
        p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
        if (!checked)
            return;
        // A check mark in black or white, whichever stands out on the fill.
        const bool light = fill.lightnessF() > 0.6;
        p.setPen(QPen(light ? Qt::black : Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(c.x() - 9, c.y());
        tick.lineTo(c.x() - 3, c.y() + 6);
        tick.lineTo(c.x() + 10, c.y() - 7);
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    };
    if (!m_open) {
        // An empty result equals no index, so the loop then draws every swatch without a tick.
        const std::optional<int> ticked = tickedSwatch();
        for (int i = 0; i < m_swatches.size(); ++i)
            circle(i, m_swatches.at(i).color, ticked == i);
        return;
    }
    // Shades: a back circle, then each shade.
    const QPoint back = circleCenter(0);
    p.setPen(QPen(palette().color(QPalette::WindowText), 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(back.x() - kDiameter / 2.0 + 1, back.y() - kDiameter / 2.0 + 1, kDiameter - 2,
                         kDiameter - 2));
    p.drawLine(back + QPoint(-8, 0), back + QPoint(8, 0));
    p.drawLine(back + QPoint(-8, 0), back + QPoint(-2, -6));
    p.drawLine(back + QPoint(-8, 0), back + QPoint(-2, 6));
    const MaterialSwatch &s = m_swatches.at(*m_open);
    // Shades start at grid position 1, after the back circle; mouseReleaseEvent undoes the same
    // offset with index - 1.
    for (int i = 0; i < s.shades.size(); ++i)
        circle(i + 1, s.shades.at(i).second, m_selected && *m_selected == s.shades.at(i).second);
}

void ColorSwatchPicker::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int index = indexAt(event->position().toPoint());
    if (index < 0)
        return;
    if (m_open) {
        if (index == 0) {
            // Going back leaves the selection alone and emits nothing.
            m_open.reset();
        } else {
            const int swatch = *m_open;
            const auto &[shade, colour] = m_swatches.at(swatch).shades.at(index - 1);
            m_selected = colour;
            emit shadeTapped(swatch, shade, colour);
        }
    } else {
        const MaterialSwatch &s = m_swatches.at(index);
        m_selected = s.color;
        // The shades open before the signal goes out, so a connected slot runs with the picker
        // already in its new mode.
        if (m_allowShades)
            m_open = index;
        emit swatchTapped(index, s.color);
    }
    // Opening or closing the shades changes the number of circles and with it the wanted height,
    // so the layout has to ask again.
    updateGeometry();
    update();
}

#include "moc_color_swatch_picker.cpp"
