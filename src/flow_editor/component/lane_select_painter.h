/*
 * Paints a dashed box and keeps the last size given, from which the path is rebuilt on every
 * request.
 */
#pragma once

#include <QColor>
#include <QPainterPath>
#include <QSizeF>

#include <optional>

class QPainter;

// The dashed rectangle of the rubber band: dashes 2 pixels long every 5 pixels round the edges.
class LaneSelectPainter
{
public:
    LaneSelectPainter(QColor fill, QColor border, double borderWidth)
        : fillColor(fill)
        , borderColor(border)
        , borderWidth(borderWidth)
    {
    }

    QColor fillColor;
    QColor borderColor;
    double borderWidth;

    void paint(QPainter &painter, QSizeF size);
    [[nodiscard]] QPainterPath componentPath() const;
    [[nodiscard]] bool hitTest(QPointF point) const { return componentPath().contains(point); }
    [[nodiscard]] std::optional<QSizeF> componentSize() const { return m_size; }
    void setComponentSize(QSizeF size) { m_size = size; }

private:
    // Set by paint or setComponentSize; while it is empty the path is empty too, so no point is
    // hit.
    std::optional<QSizeF> m_size;
};
