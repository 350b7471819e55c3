#pragma once

#include "editor/editor_machine.h"

#include <memory>

class LayerControls;

// The canvas factory with the flowchart for the "FLOW" layer; other layers go to `previous`.
// Also fills the note screen's two palette slots.
[[nodiscard]] EditorMachine::DiagramCanvasFactory withFlowChartCanvas(EditorMachine &editor,
                                                                      EditorMachine::DiagramCanvasFactory previous);
// The workspace's layer controls with the flowchart's keys over `previous`.
[[nodiscard]] std::shared_ptr<LayerControls> withFlowChartKeys(EditorMachine &editor,
                                                               std::shared_ptr<LayerControls> previous);
