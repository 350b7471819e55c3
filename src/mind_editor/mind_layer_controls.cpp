/*
 * Carries out the mind-map key chords on the open note. Undo, redo, copy and paste go to
 * EditorMachine, while the policy query and the Ctrl flag need the MindDiagramCanvas behind it.
 */
#include "mind_editor/mind_layer_controls.h"

#include "diagram_editor/canvas_context/diagram_editor_context.h"
#include "editor/page/editor_machine.h"
#include "mind_editor/mind_diagram_canvas.h"

namespace {

// Looked up anew on each call, so no pointer to a replaced canvas is kept. Null when the mind
// canvas is of another type.
MindDiagramCanvas *mindCanvasOf(const EditorMachine &editor)
{
    return dynamic_cast<MindDiagramCanvas *>(editor.mindCanvas());
}

} // namespace

MindLayerControls::MindLayerControls(EditorMachine &editor, std::shared_ptr<LayerControls> previous)
    : m_editor(editor)
    , m_previous(previous ? std::move(previous) : std::make_shared<LayerControls>())
{
}

bool MindLayerControls::hasMindPolicy() const
{
    return mindCanvasOf(m_editor) != nullptr;
}

void MindLayerControls::mindHistoryUndo()
{
    m_editor.mindHistoryUndo();
}

void MindLayerControls::mindHistoryRedo()
{
    m_editor.mindHistoryRedo();
}

void MindLayerControls::copyMindMap()
{
    (void)m_editor.copyMindMap();
}

void MindLayerControls::pasteMindMap(const QString &text)
{
    m_editor.pasteMindMap(text);
}

void MindLayerControls::setMindCtrlPress(bool pressed)
{
    if (MindDiagramCanvas *canvas = mindCanvasOf(m_editor))
        canvas->context().canvasState().isCtrlPress = pressed;
}
