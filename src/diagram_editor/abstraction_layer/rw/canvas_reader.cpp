/*
 * Implements the model and view-state readers' longer lookups: encoding the diagram, hit-testing a
 * link and converting points.
 */
#include "diagram_editor/abstraction_layer/rw/canvas_reader.h"

std::optional<QString> CanvasModelReader::serializeDiagram(QString *error) const
{
    return encodeDiagram(m_model->getDiagram(), error);
}

std::optional<int> CanvasModelReader::determineLinkSegmentIndex(const QString &linkId, QPointF point) const
{
    const LinkData *link = m_model->getLink(linkId);
    if (!link)
        return std::nullopt;
    return link->determineLinkSegmentIndex(point, m_state->position);
}

QPointF CanvasStateReader::toCanvasCoordinates(QPointF point) const
{
    return point * m_state->safeScale() + m_state->position;
}

QPointF CanvasStateReader::fromCanvasCoordinates(QPointF point) const
{
    // With position (10, 0) and a safe scale of 2, (30, 0) becomes (10, 0), which
    // toCanvasCoordinates() turns back into (30, 0).
    return (point - m_state->position) / m_state->safeScale();
}
