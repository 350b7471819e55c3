/*
 * Maps the finger's height in the viewport to a scroll speed for each direction and hands it to
 * the AutoScroller. Monitoring has to be started first, which attaches the current scroll
 * controller; each update then starts or stops the two directions, and stopping detaches the
 * controller again.
 */
#include "document_editor/drag_handle_auto_scroller.h"

#include <QtGlobal>

DragHandleAutoScroller::Fractions DragHandleAutoScroller::fractionsAt(double y, double height,
                                                                      const AxisOffset& zones)
{
    Fractions fractions;
    // With a 54 zone, y = 27 gives 1 - 27/54 = 0.5, y = -10 is clamped to full speed 1, and y = 54
    // gives none.
    if (y < zones.leading)
        fractions.up = qBound(0.0, 1 - qBound(0.0, y, zones.leading) / zones.leading, 1.0);
    // The same rule measured from the bottom: at height 600, y = 573 leaves d = 27 and gives 0.5.
    const double d = height - y;
    if (d < zones.trailing)
        fractions.down = qBound(0.0, 1 - qBound(0.0, d, zones.trailing) / zones.trailing, 1.0);
    return fractions;
}

DragHandleAutoScroller::DragHandleAutoScroller(std::function<ScrollController*()> scrollPosition,
                                               std::function<double()> viewportHeight)
    : m_scrollPosition(std::move(scrollPosition)), m_viewportHeight(std::move(viewportHeight))
{
}

DragHandleAutoScroller::~DragHandleAutoScroller() { stopAutoScrollHandleMonitoring(); }

void DragHandleAutoScroller::startAutoScrollHandleMonitoring() { m_scroller.attach(m_scrollPosition()); }

void DragHandleAutoScroller::updateAutoScrollHandleMonitoring(const QPointF& pointInViewport)
{
    const Fractions fractions = fractionsAt(pointInViewport.y(), m_viewportHeight());
    if (fractions.up)
        m_scroller.startScrollingUp(*fractions.up);
    else
        m_scroller.stopScrollingUp();
    if (fractions.down)
        m_scroller.startScrollingDown(*fractions.down);
    else
        m_scroller.stopScrollingDown();
}

void DragHandleAutoScroller::stopAutoScrollHandleMonitoring()
{
    m_scroller.stopScrolling();
    m_scroller.attach(nullptr);
}
