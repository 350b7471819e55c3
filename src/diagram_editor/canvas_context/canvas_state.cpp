/*
 * Gives each canvas state a process-wide unique key from an atomic counter and keeps a scale fit
 * for division.
 */
#include "diagram_editor/canvas_context/canvas_state.h"

#include <atomic>
#include <cmath>

namespace {
quint64 nextCanvasKey()
{
    static std::atomic<quint64> next{1};
    return next++;
}
} // namespace

CanvasState::CanvasState()
    : canvasKey(nextCanvasKey())
{
}

double CanvasState::safeScale() const
{
    return scale != 0 && std::isfinite(scale) ? scale : 1.0;
}
