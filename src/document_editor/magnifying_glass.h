#pragma once

#include <QGraphicsItem>
#include <QRectF>

class QGraphicsView;

// A glass that shows the page behind it magnified: centred on its item's origin, `size` large,
// clipped to a rounded rectangle, it shows the page content around the point `offset` away from
// it (in the opposite direction), enlarged by `scale`. Drawn in view pixels: its parent ignores
// the view's zoom.
//
// The content transform is the backdrop matrix "translate by offset x scale, then scale": the
// content point p (relative to the glass's centre) appears at scale x (p + offset). A glass
// placed 72 above a focal point with offset (0, -72) thus shows that focal point at its centre.
class MagnifyingGlass : public QGraphicsItem {
public:
    MagnifyingGlass(const QPointF& offsetFromFocalPoint, double cornerRadius, const QSizeF& size,
                    double magnificationScale, QGraphicsItem* parent = nullptr);

    QPointF offsetFromFocalPoint() const { return m_offset; }
    QSizeF size() const { return m_size; }
    double magnificationScale() const { return m_scale; }
    double cornerRadius() const { return m_radius; }

    // The content point shown at `glassPoint` (both relative to the glass's centre).
    [[nodiscard]] static QPointF contentPointAt(const QPointF& glassPoint, const QPointF& offset, double scale);
    // The content rectangle a glass centred at `centre` shows.
    [[nodiscard]] static QRectF sourceRect(const QPointF& centre, const QSizeF& size, const QPointF& offset,
                                           double scale);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QGraphicsView* viewFor(QWidget* widget) const;

    QPointF m_offset;
    double m_radius;
    QSizeF m_size;
    double m_scale;
};
