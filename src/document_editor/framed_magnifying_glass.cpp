/*
 * Pairs a magnifying glass, held as a child item, with the shadow its frame casts. The glass draws
 * itself, and this item paints the shadow from the glass's own rectangle and corner radius, so the
 * two shapes agree.
 */
#include "document_editor/framed_magnifying_glass.h"

FramedMagnifyingGlass::FramedMagnifyingGlass(const QPointF& offsetFromFocalPoint, double cornerRadius,
                                             const QSizeF& size, double magnificationScale,
                                             const OuterBoxShadow& shadow, QGraphicsItem* parent)
    : QGraphicsItem(parent),
      m_glass(new MagnifyingGlass(offsetFromFocalPoint, cornerRadius, size, magnificationScale, this)),
      m_shadow(shadow)
{
    setAcceptedMouseButtons(Qt::NoButton);
}

QRectF FramedMagnifyingGlass::boundingRect() const
{
    // The margin must cover all that the shadow paints: a blur of 10 and a spread of 0 give 22.
    const double reach = m_shadow.blurRadius * 2 + m_shadow.spreadRadius + 2;
    return m_glass->boundingRect().translated(m_shadow.offset).united(m_glass->boundingRect()).adjusted(-reach, -reach,
                                                                                                      reach, reach);
}

void FramedMagnifyingGlass::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    m_shadow.paint(painter, m_glass->boundingRect(), m_glass->cornerRadius());
}
