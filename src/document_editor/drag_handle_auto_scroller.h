#pragma once

#include "document_editor/auto_scroller.h"
#include "document_editor/axis_offset.h"

#include <QPointF>
#include <functional>
#include <optional>

class ScrollController;

// Scrolls the page while a touch handle is dragged near the top or bottom of the viewport: in the
// 54-deep zone at either edge the page scrolls that way, the faster the nearer the finger is to
// the edge (the AutoScroller's 5 per frame at the edge and beyond, so a finger far outside the
// viewport scrolls no faster). Leaving the zones, lifting the finger and reaching the end of the
// page stop it.
class DragHandleAutoScroller {
public:
    static constexpr AxisOffset boundary{54, 54};

    // The speed fractions (0..1) for a finger at `y` in a viewport `height` high; none where that
    // direction does not scroll.
    struct Fractions {
        std::optional<double> up;
        std::optional<double> down;
        friend bool operator==(const Fractions&, const Fractions&) = default;
    };
    [[nodiscard]] static Fractions fractionsAt(double y, double height, const AxisOffset& zones = boundary);

    // `scrollPosition` is the scroll to drive; `viewportHeight` the visible height (view pixels).
    DragHandleAutoScroller(std::function<ScrollController*()> scrollPosition, std::function<double()> viewportHeight);
    ~DragHandleAutoScroller();

    void startAutoScrollHandleMonitoring();
    // The finger's point in the viewport (y from the viewport's top, view pixels).
    void updateAutoScrollHandleMonitoring(const QPointF& pointInViewport);
    void stopAutoScrollHandleMonitoring();

    AutoScroller& autoScroller() { return m_scroller; }
    bool isScrolling() const { return m_scroller.isScrollingUp() || m_scroller.isScrollingDown(); }

private:
    std::function<ScrollController*()> m_scrollPosition;
    std::function<double()> m_viewportHeight;
    AutoScroller m_scroller;
};
