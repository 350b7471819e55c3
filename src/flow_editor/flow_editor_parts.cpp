#include "flow_editor/flow_editor_parts.h"

#include "editor/page_overlay_registry.h"
#include "flow_editor/draggable_menu.h"
#include "flow_editor/flow_diagram_canvas.h"
#include "flow_editor/flow_layer_controls.h"
#include "flow_editor/flow_style_tools.h"
#include "editor/s_editor.h"
#include "store/device.h"

#include "flow_editor/flow_chat.h"
#include "flow_editor/policy/my_policy_set.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPointer>

namespace FlowEditorParts {

EditorMachine::DiagramCanvasFactory canvasFactory(EditorMachine &editor, EditorMachine::DiagramCanvasFactory previous)
{
    return [&editor, previous = std::move(previous)](const DiagramCanvasSetup &setup) -> std::unique_ptr<DiagramCanvas> {
        if (setup.kind == DiagramKind::flowChart) {
            QPointer<EditorMachine> owner(&editor);
            // The note's page, and at least the part of it the editor area shows.
            auto canvas = std::make_unique<FlowDiagramCanvas>(setup, [owner] {
                if (!owner)
                    return QSizeF();
                return QSizeF(qMax(owner->pageWidth(), owner->getContentWidth()),
                              qMax(owner->pageHeight(), owner->contentHeight()));
            });
            FlowChat *host = &canvas->host();
            // The editor area's size can change while the page's stays the same.
            QObject::connect(&editor, &EditorMachine::changed, host, [host] { host->refit(); });
            // The canvas's dialogs open over the window that shows its page.
            canvas->policySet().dialogParent = [host]() -> QWidget * {
                QGraphicsScene *scene = host->scene();
                const QList<QGraphicsView *> views = scene ? scene->views() : QList<QGraphicsView *>();
                return views.isEmpty() ? nullptr : views.first()->window();
            };
            return canvas;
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

void installStyleBars()
{
    PageOverlayRegistry::install(QStringLiteral("flowTools"), [](SEditor &screen, QWidget *parent) -> QWidget * {
        const bool isPc = Device::info().value(QStringLiteral("type")).toString() == QLatin1String("Pc");
        return new FlowStyleTools(screen.editorMachine(), isPc, parent);
    });
}

std::shared_ptr<LayerControls> layerControls(EditorMachine &editor, std::shared_ptr<LayerControls> previous)
{
    return std::make_shared<FlowLayerControls>(editor, std::move(previous));
}

} // namespace FlowEditorParts
