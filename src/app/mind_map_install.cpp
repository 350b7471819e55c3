/*
 * Connects the mind map editor to the places where the general editor takes extensions. The two
 * with... functions wrap the factory or controls they are given and return the result, so the
 * caller has to use what comes back. installMindMapParts() instead registers the page overlay and
 * the paint panel's menus process-wide, with callbacks that look up the editor or screen they are
 * handed when they run.
 */
#include "app/mind_map_install.h"

#include "drawing_board/paint_panel_tool.h"
#include "editor/page/page_overlay_registry.h"
#include "editor/screen/s_editor.h"
#include "editor/screen/s_editor_state.h"
#include "l10n/s.h"
#include "mind_editor/mind_diagram_canvas.h"
#include "mind_editor/mind_layer_controls.h"
#include "mind_editor/mind_policy_set.h"
#include "mind_editor/topic_link_dialog.h"
#include "mind_editor/topic_style_bar.h"
#include "store/device.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_ui.h"

#include <QApplication>

EditorMachine::DiagramCanvasFactory withMindMapLayer(EditorMachine::DiagramCanvasFactory previous,
                                                     std::function<WorkspaceContext *()> workspace)
{
    // The workspace is asked for at each question, not when the factory is made, so it may come
    // into being later. Without one the action goes ahead unasked.
    MindDiagramCanvas::Confirm confirm = [workspace](const QString &message,
                                                                           std::function<void()> proceed) {
        WorkspaceContext *context = workspace ? workspace() : nullptr;
        if (!context) {
            proceed();
            return;
        }
        context->ui().confirm(context->toastAnchor, S::current().deleteConfirm(), message, std::move(proceed));
    };
    auto canvases = withMindMapCanvas(std::move(previous), std::move(confirm));
    return [canvases = std::move(canvases), workspace](const DiagramCanvasSetup &setup) {
        std::unique_ptr<DiagramCanvas> canvas = canvases(setup);
        // Canvases of other diagram kinds, and a null one, fail this cast and are passed on
        // unchanged.
        if (auto *mind = dynamic_cast<MindDiagramCanvas *>(canvas.get())) {
            MindPolicySet *policy = &mind->policySet();
            // The callback is stored in the very policy it points to, so the raw pointer stays
            // good for as long as the policy can call it.
            policy->showLinkDialog = [policy, workspace](const QString &id) {
                WorkspaceContext *context = workspace ? workspace() : nullptr;
                // With no workspace or anchor the dialog falls back to the active window, which is
                // null when the program has none.
                QWidget *parent = context && context->toastAnchor ? context->toastAnchor.data() : QApplication::activeWindow();
                showTopicLinkDialog(*policy, id, parent);
            };
        }
        return canvas;
    };
}

void installMindMapParts()
{
    PageOverlayRegistry::install(QStringLiteral("mindTools"), [](SEditor &screen, QWidget *parent) -> QWidget * {
        const bool isPc = Device::info().value(QStringLiteral("type")).toString() == QLatin1String("Pc");
        SEditorState *state = &screen.state();
        TopicStyleBar::Hooks hooks;
        // The toast handler is tested when a message comes, so it may be set after the tool is
        // built; until then messages are dropped.
        hooks.toast = [state](const QString &text) {
            if (state->toast)
                state->toast(text, PageToastKind::warning);
        };
        return new MindComponentTool(screen.editorMachine(), isPc, std::move(hooks), parent);
    });
    PaintPanelTool::MindMapMenus menus;
    menus.theme = [](EditorMachine &editor, const QString &theme) {
        // The policy is looked up at each menu choice because it belongs to the editor passed in;
        // where there is none, the choice does nothing.
        if (MindPolicySet *policy = mindPolicyOf(editor))
            policy->updateTheme(theme);
    };
    menus.layout = [](EditorMachine &editor, const QString &direction) {
        if (MindPolicySet *policy = mindPolicyOf(editor))
            policy->updateModel(direction);
    };
    PaintPanelTool::setMindMapMenus(std::move(menus));
}

std::shared_ptr<LayerControls> withMindMapControls(EditorMachine &editor, std::shared_ptr<LayerControls> previous)
{
    return std::make_shared<MindLayerControls>(editor, std::move(previous));
}
