#pragma once

#include "editor/page/editor_machine.h"

#include <functional>
#include <memory>

class LayerControls;
class WorkspaceContext;

// The mind map in the note editor. The shell composes the layers' installers at start-up: each
// adds its own layer and hands every other request to what was installed before it.

// The canvas factory with the mind map's canvas for the "MIND" layer; `previous` (none: the note
// editor's stand-ins) makes the other canvases. A delete of a topic with subtopics asks through
// the confirm dialog of the workspace `workspace` gives at that moment (none: nothing is asked).
[[nodiscard]] EditorMachine::DiagramCanvasFactory
withMindMapLayer(EditorMachine::DiagramCanvasFactory previous, std::function<WorkspaceContext *()> workspace);

// The note page's mind-map panels: the style bar of the selected topic, and the canvas tool bar's
// theme and layout menus. Once, before the first note page is built.
void installMindMapParts();

// The workspace's layer controls with the mind map's key chords; `previous` serves the others.
[[nodiscard]] std::shared_ptr<LayerControls> withMindMapControls(EditorMachine &editor,
                                                                 std::shared_ptr<LayerControls> previous);
