/*
 * Holds a whiteboard's tool settings and works out which colour and width a stroke gets. Callers
 * fill a Change, set() copies its given fields, and changed() goes out once at the end, so
 * listeners see the whole change together.
 */
#include "drawing_board/draw_config.h"

#include <cmath>

namespace {
double linearChannel(double c)
{
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
} // namespace

double relativeLuminance(const QColor &color)
{
    const QRgb rgb = color.rgba();
    const double r = linearChannel(qRed(rgb) / 255.0);
    const double g = linearChannel(qGreen(rgb) / 255.0);
    const double b = linearChannel(qBlue(rgb) / 255.0);
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

QColor displayColor(const QColor &color, bool isDark)
{
    const double luminance = relativeLuminance(color);
    // The comparison is exact: #010101 has a small positive luminance and stays as it is, while
    // black of any alpha becomes opaque white.
    if (isDark && luminance == 0.0)
        return QColor(0xFFFFFFFFu);
    if (!isDark && luminance == 1.0)
        return QColor(0xFF000000u);
    return color;
}

DrawConfig::DrawConfig(QObject *parent)
    : QObject(parent)
{
}

DrawConfig::DrawConfig(const Options &options, QObject *parent)
    : QObject(parent)
    , m_penColor(options.penColor)
    , m_normalColor(options.normalColor.value_or(QColor(0xFF000000u)))
    , m_penThickness(options.penThickness)
    , m_isPhone(options.isPhone)
{
}

void DrawConfig::set(const Change &change)
{
    if (change.paintType)
        m_paintType = *change.paintType;
    if (change.normalColor)
        m_normalColor = *change.normalColor;
    if (change.color) {
        m_color = *change.color;
        // Without isPen a stored pen colour stays in force, as penColor() prefers it to m_color.
        if (change.isPen)
            m_penColor = *change.color;
    }
    if (change.lastColor)
        m_lastColor = *change.lastColor;
    if (change.thickness) {
        m_thickness = *change.thickness;
        if (change.isPen)
            m_penThickness = *change.thickness;
    }
    if (change.active)
        m_active = *change.active;
    if (change.isDark)
        m_isDark = *change.isDark;
    emit changed();
}

QColor DrawConfig::toolColor(PaintType type) const
{
    // The pens ignore the current colour once they have their own; the other tools follow it.
    return type == PaintType::smoothLine || type == PaintType::simpleLine ? penColor() : color();
}

double DrawConfig::toolWidth(PaintType type) const
{
    return type == PaintType::smoothLine || type == PaintType::simpleLine ? penThickness() : m_thickness;
}

#include "moc_draw_config.cpp"
