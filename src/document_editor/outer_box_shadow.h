#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>

class QPainter;

// A box shadow that blurs outward only: the box's own area stays clear. The touch magnifiers draw
// their frames' shadows with it.
struct OuterBoxShadow {
    QColor color;
    QPointF offset;
    double blurRadius = 0;
    double spreadRadius = 0;

    // The Gaussian sigma of the blur: blur radius x 0.57735 + 0.5, or 0 without blur.
    [[nodiscard]] double blurSigma() const { return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0.0; }
    // Paints the shadow of a rounded box (corner radius `radius`) outside the box.
    void paint(QPainter* painter, const QRectF& box, double radius = 0) const;

    friend bool operator==(const OuterBoxShadow&, const OuterBoxShadow&) = default;
};
