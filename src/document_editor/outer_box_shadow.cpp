/*
 * Paints a rounded box's shadow with the box itself clipped out. A shadow without blur is one
 * rounded rectangle; a blurred one is a stack of translucent rectangles whose opacities build up
 * towards the middle.
 */
#include "document_editor/outer_box_shadow.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

void OuterBoxShadow::paint(QPainter* painter, const QRectF& box, double radius) const
{
    if (!color.isValid() || color.alpha() == 0)
        return;
    const QRectF shadow = box.translated(offset).adjusted(-spreadRadius, -spreadRadius, spreadRadius, spreadRadius);
    QPainterPath outside;
    // The clip reaches 4 sigma plus 1 beyond the shadow, more than the 1.5 sigma of the largest
    // ring, so it cuts no ring off.
    outside.addRect(shadow.adjusted(-4 * blurSigma() - 1, -4 * blurSigma() - 1, 4 * blurSigma() + 1,
                                    4 * blurSigma() + 1));
    QPainterPath inner;
    inner.addRoundedRect(box, radius, radius);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setClipPath(outside.subtracted(inner));
    painter->setPen(Qt::NoPen);
    const double sigma = blurSigma();
    if (sigma <= 0) {
        painter->setBrush(color);
        painter->drawRoundedRect(shadow, radius, radius);
    } else {
        // The blur as stacked rings whose opacity follows the Gaussian's tail.
        const int steps = qMax(2, int(std::ceil(sigma * 3)));
        for (int i = steps; i >= 0; --i) {
            // Runs from +1.5 sigma down to -1.5 sigma, largest ring first. For sigma 2 there are 6
            // steps: grow goes from 3 to -3 and the weight from about 0.01 to 1.
            const double grow = i * (sigma * 3) / steps - sigma * 1.5;
            const double weight = std::exp(-(grow + sigma * 1.5) * (grow + sigma * 1.5) / (2 * sigma * sigma));
            QColor ring = color;
            ring.setAlphaF(color.alphaF() * weight / steps * 2);
            painter->setBrush(ring);
            painter->drawRoundedRect(shadow.adjusted(-grow, -grow, grow, grow), radius + qMax(0.0, grow),
                                     radius + qMax(0.0, grow));
        }
    }
    painter->restore();
}
