/*
 * Sets up the placeholder canvas with the kind and grid of its setup and a fresh LayerSlotItem.
 */
#include "editor/page/stored_diagram_canvas.h"

DiagramCanvas::~DiagramCanvas() = default;

StoredDiagramCanvas::StoredDiagramCanvas(const DiagramCanvasSetup &setup)
    : m_kind(setup.kind)
    , m_grid(setup.grid)
    , m_item(std::make_unique<LayerSlotItem>())
{
}

StoredDiagramCanvas::~StoredDiagramCanvas() = default;
