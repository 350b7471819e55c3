/*
 * Records what the note editor sets on the whiteboard and hands it back on request, without
 * painting.
 */
#include "editor/page/stored_whiteboard_layer.h"

WhiteboardLayer::~WhiteboardLayer() = default;

StoredWhiteboardLayer::StoredWhiteboardLayer(const WhiteboardSetup &setup)
    : m_setup(setup)
    , m_item(std::make_unique<LayerSlotItem>())
{
}

StoredWhiteboardLayer::~StoredWhiteboardLayer() = default;

void StoredWhiteboardLayer::setRenderHistory(const QPointF &offset, double width, double height,
                                             const std::optional<StrokeList> &history)
{
    m_offset = offset;
    m_width = width;
    m_height = height;
    // An absent history keeps the strokes already held; a present but empty list replaces them.
    if (history)
        m_history = *history;
}
