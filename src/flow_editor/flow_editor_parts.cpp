#include "flow_editor/flow_editor_parts.h"

#include "editor/page_overlay_registry.h"
#include "flow_editor/draggable_menu.h"
#include "flow_editor/flow_diagram_canvas.h"
#include "flow_editor/flow_layer_controls.h"

#include <QPointer>

namespace FlowEditorParts {

EditorMachine::DiagramCanvasFactory canvasFactory(EditorMachine &editor, EditorMachine::DiagramCanvasFactory previous)
{
    return [&editor, previous = std::move(previous)](const DiagramCanvasSetup &setup) -> std::unique_ptr<DiagramCanvas> {
        if (setup.kind == DiagramKind::flowChart) {
            QPointer<EditorMachine> owner(&editor);
            return std::make_unique<FlowDiagramCanvas>(setup, [owner] {
                return owner ? QSizeF(owner->pageWidth(), owner->pageHeight()) : QSizeF();
            });
        }
        return previous ? previous(setup) : nullptr;
    };
}

void installPalettes()
{
    PageOverlayRegistry::install(QStringLiteral("flowComponents"),
                                 [](SEditor &, QWidget *parent) -> QWidget * { return makeBasicPalette(parent); });
    PageOverlayRegistry::install(QStringLiteral("otherComponents"),
                                 [](SEditor &, QWidget *parent) -> QWidget * { return makeFlowPalette(parent); });
}

std::shared_ptr<LayerControls> layerControls(EditorMachine &editor, std::shared_ptr<LayerControls> previous)
{
    return std::make_shared<FlowLayerControls>(editor, std::move(previous));
}

} // namespace FlowEditorParts
