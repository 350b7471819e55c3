/*
 * Works out where a floating toolbar goes from two anchors and a global offset; the sizes come in
 * with each call, and nothing is stored between calls.
 */
#include "document_editor/toolbar_position_delegate.h"

#include "document_editor/document_editor_log.h"

#include <QtMath>

QPointF ToolbarPositionDelegate::getPositionForChild(const QSizeF& size, const QSizeF& childSize) const
{
    const bool above = fitsAbove();
    // The child's height is added here because the next line subtracts it for both cases. With a
    // bottom anchor at y 40 and a toolbar 30 high, 70 - 30 puts the toolbar's top back at 40.
    const QPointF anchor = above ? m_topAnchor : m_bottomAnchor + QPointF(0, childSize.height());
    const QPointF desired = anchor - QPointF(childSize.width() / 2, childSize.height()) + m_globalOffset;
    // Raised first, lowered second: a toolbar wider than the space ends at the right edge.
    const double x = qMin(qMax(desired.x(), 0.0), size.width() - childSize.width());
    const QPointF actual(x, desired.y());
    qCDebug(lcTextField).nospace() << "ToolbarPositionDelegate: available space: " << size
                                   << ", child size: " << childSize << ", global offset: " << m_globalOffset
                                   << ", ideal y: " << m_globalOffset.y() + m_topAnchor.y()
                                   << ", fits above: " << above << ", desired anchor: " << anchor
                                   << ", desired top-left: " << desired << ", actual offset: " << actual;
    return actual;
}
