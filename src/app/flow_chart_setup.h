#pragma once

#include "editor/page/editor_machine.h"

#include <functional>
#include <memory>

class CloudApi;
class LayerControls;
class NoteMachine;
class WorkspaceContext;

// The canvas factory with the flowchart for the "FLOW" layer; other layers go to `previous`.
// Also fills the note screen's two palette slots and its "flowTools" slot (the style bars).
[[nodiscard]] EditorMachine::DiagramCanvasFactory withFlowChartCanvas(EditorMachine &editor,
                                                                      EditorMachine::DiagramCanvasFactory previous);
// The workspace's layer controls with the flowchart's keys over `previous`.
[[nodiscard]] std::shared_ptr<LayerControls> withFlowChartKeys(EditorMachine &editor,
                                                               std::shared_ptr<LayerControls> previous);
// What the flowchart's pictures use: the store's data folder and attachment copy, the cloud's
// upload (when there is a cloud), the file host setting, toasts over the workspace.
void installFlowChartPictures(NoteMachine &notes, std::shared_ptr<CloudApi> cloud,
                              std::function<WorkspaceContext *()> workspace);
