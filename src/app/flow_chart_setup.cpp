#include "app/flow_chart_setup.h"

#include "flow_editor/flow_editor_parts.h"

EditorMachine::DiagramCanvasFactory withFlowChartCanvas(EditorMachine &editor,
                                                        EditorMachine::DiagramCanvasFactory previous)
{
    FlowEditorParts::installPalettes();
    return FlowEditorParts::canvasFactory(editor, std::move(previous));
}

std::shared_ptr<LayerControls> withFlowChartKeys(EditorMachine &editor, std::shared_ptr<LayerControls> previous)
{
    return FlowEditorParts::layerControls(editor, std::move(previous));
}
