#pragma once

#include <QColor>
#include <QPainterPath>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

class QPainter;

// The outline painter of a flowchart shape: fills its outline, then strokes it in the border
// colour (centred, mitred joins, butt caps) when the border width is a positive number. The size
// of the latest paint is kept; the hit test asks whether a point lies inside the outline for that
// size (non-zero winding, open sub-paths closed by a straight line). Before the first paint no
// point is inside. Outlines are built anew for every paint and hit test.
class ShapePainter
{
public:
    ShapePainter(QColor fill, QColor border, double borderWidth)
        : fillColor(fill)
        , borderColor(border)
        , borderWidth(borderWidth)
    {
    }
    virtual ~ShapePainter();

    QColor fillColor;
    QColor borderColor;
    double borderWidth;

    void paint(QPainter &painter, QSizeF size);
    [[nodiscard]] bool hitTest(QPointF point) const;
    // The outline for the recorded size; empty before the first paint.
    [[nodiscard]] QPainterPath componentPath() const;
    [[nodiscard]] std::optional<QSizeF> componentSize() const { return m_size; }
    // Records a size without painting (the body knows its size before it is painted).
    void setComponentSize(QSizeF size) { m_size = size; }

protected:
    // The outline of a w × h box.
    [[nodiscard]] virtual QPainterPath outline(double w, double h) const = 0;
    // Shapes whose fill colour never shows.
    [[nodiscard]] virtual bool fillsTransparent() const { return false; }

private:
    std::optional<QSizeF> m_size;
};

// The painter for a flowchart type, or null for a type without an outline ("image", unknown).
[[nodiscard]] std::unique_ptr<ShapePainter> makeShapePainter(const QString &type, QColor fill, QColor border,
                                                             double borderWidth, const QString &text = QString());
