/*
 * Plugs the flowchart into the note editor: a factory for its canvas, the two palettes, the style
 * bar and the layer controls. The factory and the layer controls take what was there before and
 * wrap it, so other diagram kinds keep working through the chain. Palettes and style bar are
 * registered by name as functions that build the widget for a given parent. The style bar also
 * brings the relay that passes palette drags over floating widgets on to the page, translated into
 * the page's coordinates.
 */
#include "flow_editor/flow_editor_parts.h"

#include "editor/page/page_overlay_registry.h"
#include "flow_editor/draggable_menu.h"
#include "flow_editor/flow_diagram_canvas.h"
#include "flow_editor/flow_layer_controls.h"
#include "flow_editor/flow_style_tools.h"
#include "editor/screen/s_editor.h"
#include "store/device.h"

#include "editor/page/note_page_view.h"
#include "flow_editor/data/palette_defaults.h"
#include "flow_editor/flow_chat.h"
#include "flow_editor/policy/my_policy_set.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>

namespace {

// Palette entries dropped over something that floats over the note's page (the canvas tool bar,
// the title field, a style bar) land on the page under it, as if dropped right there. Such
// widgets take no drops; the drag reaches the note screen, which passes it on to the page.
class PaletteDropRelay : public QObject
{
public:
    PaletteDropRelay(SEditor &screen, QObject *parent)
        : QObject(parent)
        , m_screen(screen)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != &m_screen)
            return false;
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            break;
        case QEvent::DragLeave:
            // The page is told of a leave only if it was sent an enter. The result is false so
            // that the screen still handles its own leave.
            if (m_relaying) {
                m_relaying = false;
                QDragLeaveEvent leave;
                pass(&leave);
            }
            return false;
        default:
            return false;
        }
        auto *drop = static_cast<QDropEvent *>(event);
        QWidget *viewport = pageViewport();
        if (!viewport || !drop->mimeData() || !drop->mimeData()->hasFormat(kFlowComponentMime))
            return false;
        // The event's position is in the screen's coordinates. mapFrom requires the screen to be
        // an ancestor of the viewport.
        const QPoint at = viewport->mapFrom(&m_screen, drop->position().toPoint());
        if (!viewport->rect().contains(at) || overPalettes(drop->position().toPoint()))
            return false; // back on the palettes: the drag ends with nothing
        if (event->type() == QEvent::Drop) {
            QDropEvent passed(at, drop->possibleActions(), drop->mimeData(), drop->buttons(), drop->modifiers());
            pass(&passed);
            m_relaying = false;
            // The drag reads its outcome from the original event, so the page's answer is copied
            // back from the event made for it. Returning true keeps the screen from handling the
            // drop again.
            drop->setDropAction(passed.dropAction());
            drop->setAccepted(passed.isAccepted());
            return true;
        }
        // A drag can come over the page without a fresh enter on the screen, for example when it
        // starts on a palette and then moves off it. The page needs an enter before its first
        // move, so one is made here.
        if (event->type() == QEvent::DragEnter || !m_relaying) {
            QDragEnterEvent enter(at, drop->possibleActions(), drop->mimeData(), drop->buttons(), drop->modifiers());
            pass(&enter);
            m_relaying = true;
        }
        // A move follows even a new enter, so the answer copied back is the one for this very
        // point and not for the entry as a whole.
        QDragMoveEvent move(at, drop->possibleActions(), drop->mimeData(), drop->buttons(), drop->modifiers());
        pass(&move);
        drop->setDropAction(move.dropAction());
        drop->setAccepted(move.isAccepted());
        return true;
    }

private:
    void pass(QEvent *event)
    {
        if (NotePageView *view = m_screen.pageView())
            view->passDrag(event);
    }

    bool overPalettes(QPoint point) const
    {
        // Starts at the deepest child under the point and climbs, so a point on a single entry is
        // recognised by the bar that holds it.
        for (QWidget *w = m_screen.childAt(point); w && w != &m_screen; w = w->parentWidget()) {
            if (w->objectName() == QLatin1String("flowComponentBar"))
                return true;
        }
        return false;
    }

    QWidget *pageViewport() const
    {
        QGraphicsView *view = m_screen.pageView();
        return view ? view->viewport() : nullptr;
    }

    SEditor &m_screen;
    // True from the enter passed to the page until a drop or a leave has been passed to it.
    bool m_relaying = false;
};

} // namespace

namespace FlowEditorParts {

EditorMachine::DiagramCanvasFactory canvasFactory(EditorMachine &editor, EditorMachine::DiagramCanvasFactory previous)
{
    // The editor is held by reference, so it must outlive this factory. Only the page size
    // function below guards itself, since it lives on in the canvas.
    return [&editor, previous = std::move(previous)](const DiagramCanvasSetup &setup) -> std::unique_ptr<DiagramCanvas> {
        if (setup.kind == DiagramKind::flowChart) {
            // Once the editor is gone the function gives an empty size, which fitToPage passes
            // over, so the scene's rectangle alone decides.
            QPointer<EditorMachine> owner(&editor);
            // The note's page, and at least the part of it the editor area shows.
            auto canvas = std::make_unique<FlowDiagramCanvas>(setup, [owner] {
                if (!owner)
                    return QSizeF();
                return QSizeF(qMax(owner->pageWidth(), owner->getContentWidth()),
                              qMax(owner->pageHeight(), owner->contentHeight()));
            });
            // The canvas owns the host. The connection below has the host as its context and ends
            // with it; the dialog function is kept by the canvas's own policy set.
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
        // Other kinds go to the factory that was there before; without one there is no canvas.
        return previous ? previous(setup) : nullptr;
    };
}

void installPalettes()
{
    // Only the function is stored here; the palette is built when the overlay is asked for, and
    // its parent then owns it.
    PageOverlayRegistry::install(QStringLiteral("flowComponents"),
                                 [](SEditor &, QWidget *parent) -> QWidget * { return makeBasicPalette(parent); });
    PageOverlayRegistry::install(QStringLiteral("otherComponents"),
                                 [](SEditor &, QWidget *parent) -> QWidget * { return makeFlowPalette(parent); });
}

void installStyleBars()
{
    PageOverlayRegistry::install(QStringLiteral("flowTools"), [](SEditor &screen, QWidget *parent) -> QWidget * {
        // If the device information has no type, the text is empty and the bar is built as for a
        // device that is not a PC.
        const bool isPc = Device::info().value(QStringLiteral("type")).toString() == QLatin1String("Pc");
        auto *tools = new FlowStyleTools(screen.editorMachine(), isPc, parent);
        // The relay is a child of the bar, so it is deleted with it and Qt then drops it from the
        // screen's filters. Drags are relayed only while the bar exists.
        screen.installEventFilter(new PaletteDropRelay(screen, tools));
        return tools;
    });
}

std::shared_ptr<LayerControls> layerControls(EditorMachine &editor, std::shared_ptr<LayerControls> previous)
{
    // The earlier controls are handed to the new ones, which hold them from then on.
    return std::make_shared<FlowLayerControls>(editor, std::move(previous));
}

} // namespace FlowEditorParts
