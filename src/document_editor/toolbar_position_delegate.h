#pragma once

#include <QPointF>
#include <QSizeF>

// Places a floating toolbar next to the selection: centred above the top anchor when that anchor
// lies more than 100 down (global offset included), otherwise centred below the bottom anchor;
// its x is then kept inside the available width (first at least 0, then at most the width minus
// the toolbar's), its y is left alone.
class ToolbarPositionDelegate {
public:
    static constexpr double fitsAboveMinimum = 100;

    ToolbarPositionDelegate(const QPointF& globalOffset, const QPointF& topAnchor, const QPointF& bottomAnchor)
        : m_globalOffset(globalOffset), m_topAnchor(topAnchor), m_bottomAnchor(bottomAnchor)
    {
    }

    // The toolbar's top-left corner in a space of `size` for a toolbar of `childSize`.
    [[nodiscard]] QPointF getPositionForChild(const QSizeF& size, const QSizeF& childSize) const;
    [[nodiscard]] bool fitsAbove() const { return m_globalOffset.y() + m_topAnchor.y() > fitsAboveMinimum; }

private:
    QPointF m_globalOffset;
    QPointF m_topAnchor;
    QPointF m_bottomAnchor;
};
