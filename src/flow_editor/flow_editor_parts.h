#pragma once

#include "editor/page/editor_machine.h"

#include <memory>

class LayerControls;

// How the app puts the flowchart into the note editor and the workspace.
namespace FlowEditorParts {

// The canvas factory that makes the flowchart canvas when a setup asks for the flowchart and
// hands every other setup to `previous` (none: the editor's stand-in). The app chains the
// diagram editors' factories this way.
// `editor` gives the page size the canvas covers.
[[nodiscard]] EditorMachine::DiagramCanvasFactory canvasFactory(EditorMachine &editor,
                                                                EditorMachine::DiagramCanvasFactory previous);

// Fills the note screen's two palette slots ("flowComponents", "otherComponents").
void installPalettes();

// Fills the note screen's "flowTools" slot: the style bars of the selected component or link.
void installStyleBars();

// The workspace's layer controls with the flowchart's keys, over `previous`.
[[nodiscard]] std::shared_ptr<LayerControls> layerControls(EditorMachine &editor,
                                                           std::shared_ptr<LayerControls> previous);

} // namespace FlowEditorParts
