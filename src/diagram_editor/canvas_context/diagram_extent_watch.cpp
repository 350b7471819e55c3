/*
 * Each model change restarts one single-shot timer, and its timeout compares the current extent
 * with the last one reported.
 */
#include "diagram_editor/canvas_context/diagram_extent_watch.h"

#include "diagram_editor/canvas_context/canvas_model.h"

#include <cmath>

DiagramExtentWatch::DiagramExtentWatch(std::function<QRectF()> extent, std::function<void()> changed)
    : m_extent(std::move(extent))
    , m_changed(std::move(changed))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kCheckMs);
    m_timer.callOnTimeout([this] { check(); });
}

void DiagramExtentWatch::watch(CanvasModel &model)
{
    m_model = &model;
    m_key = ChangeNotifier::newListenerKey();
    model.addListener(m_key, [this] { m_timer.start(); });
}

void DiagramExtentWatch::unwatch()
{
    if (m_model)
        m_model->removeListener(m_key);
    m_model = nullptr;
}

void DiagramExtentWatch::check()
{
    const QRectF now = m_extent ? m_extent() : QRectF();
    // Rounds up to whole steps: 301 and 400 both give 4, 401 gives 5.
    const auto step = [](double v) { return std::ceil(v / 100); };
    // On a skipped report m_reported keeps its old value, so small moves add up until an edge
    // crosses a step.
    if (step(now.right()) == step(m_reported.right()) && step(now.bottom()) == step(m_reported.bottom())
        && now.isEmpty() == m_reported.isEmpty())
        return;
    m_reported = now;
    if (m_changed)
        m_changed();
}
