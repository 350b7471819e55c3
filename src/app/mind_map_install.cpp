#include "app/mind_map_install.h"

#include "l10n/s.h"
#include "mind_editor/mind_diagram_canvas.h"
#include "mind_editor/mind_layer_controls.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_ui.h"

EditorMachine::DiagramCanvasFactory withMindMapLayer(EditorMachine::DiagramCanvasFactory previous,
                                                     std::function<WorkspaceContext *()> workspace)
{
    MindDiagramCanvas::Confirm confirm = [workspace = std::move(workspace)](const QString &message,
                                                                           std::function<void()> proceed) {
        WorkspaceContext *context = workspace ? workspace() : nullptr;
        if (!context) {
            proceed();
            return;
        }
        context->ui().confirm(context->toastAnchor, S::current().deleteConfirm(), message, std::move(proceed));
    };
    return withMindMapCanvas(std::move(previous), std::move(confirm));
}

std::shared_ptr<LayerControls> withMindMapControls(EditorMachine &editor, std::shared_ptr<LayerControls> previous)
{
    return std::make_shared<MindLayerControls>(editor, std::move(previous));
}
