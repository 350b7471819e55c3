/*
 * Turns the workspace's flowchart actions into calls on whatever flowchart is open at that moment.
 * History and clipboard actions go to the note editor; selection actions and the Ctrl state go to
 * the policy set held by the open canvas. That set is looked up afresh on each call and not kept,
 * so a change of note needs no update here. Without a flowchart canvas the selection actions do
 * nothing.
 */
#include "flow_editor/flow_layer_controls.h"

#include "editor/page/editor_machine.h"
#include "flow_editor/flow_diagram_canvas.h"
#include "flow_editor/policy/my_policy_set.h"

// A null `previous` becomes a plain LayerControls, so the forwarding methods can use m_previous
// unchecked. The editor is held by reference and must outlive this object.
FlowLayerControls::FlowLayerControls(EditorMachine &editor, std::shared_ptr<LayerControls> previous)
    : m_editor(editor)
    , m_previous(previous ? std::move(previous) : std::make_shared<LayerControls>())
{
}

MyPolicySet *FlowLayerControls::policy() const
{
    // The cast gives null both when there is no canvas and when the canvas is of another type.
    auto *canvas = dynamic_cast<FlowDiagramCanvas *>(m_editor.flowCanvas());
    return canvas ? &canvas->policySet() : nullptr;
}

bool FlowLayerControls::hasFlowPolicy() const
{
    return policy() != nullptr;
}

void FlowLayerControls::flowHistoryUndo()
{
    // Hidden before the history step, so the option is not up while the canvas content changes.
    if (MyPolicySet *set = policy())
        set->hideComponentOption();
    m_editor.flowHistoryUndo();
}

void FlowLayerControls::flowHistoryRedo()
{
    if (MyPolicySet *set = policy())
        set->hideComponentOption();
    m_editor.flowHistoryRedo();
}

void FlowLayerControls::copyFlowChat()
{
    m_editor.copyFlowChat();
}

void FlowLayerControls::pasteFlowChat(const QString &text)
{
    m_editor.pasteFlowChat(text);
}

QString FlowLayerControls::flowSelectedComponentId() const
{
    const MyPolicySet *set = policy();
    // An empty id stands both for no selection and for no open flowchart.
    return set ? set->optionComponentId.value_or(QString()) : QString();
}

QString FlowLayerControls::flowSelectedLinkId() const
{
    const MyPolicySet *set = policy();
    return set ? set->optionLinkId.value_or(QString()) : QString();
}

bool FlowLayerControls::flowIsMultipleSelection() const
{
    const MyPolicySet *set = policy();
    return set && set->isMultipleSelection;
}

void FlowLayerControls::flowRemoveSelected()
{
    if (MyPolicySet *set = policy())
        set->removeSelected();
}

void FlowLayerControls::flowSelectAll()
{
    if (MyPolicySet *set = policy())
        set->selectAll();
}

void FlowLayerControls::flowDuplicateSelected()
{
    if (MyPolicySet *set = policy())
        set->duplicateSelected();
}

void FlowLayerControls::flowTurnOnMultipleSelection()
{
    if (MyPolicySet *set = policy())
        set->turnOnMultipleSelection();
}

void FlowLayerControls::flowTurnOffMultipleSelection()
{
    if (MyPolicySet *set = policy())
        set->turnOffMultipleSelection();
}

void FlowLayerControls::setFlowCtrlPress(bool pressed)
{
    if (MyPolicySet *set = policy())
        set->canvasWriter().state.setIsCtrlPress(pressed);
}
