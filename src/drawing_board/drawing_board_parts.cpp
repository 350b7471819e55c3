/*
 * Connects the drawing board's widgets to the editor: one method builds the tool bar for the
 * workspace, and a free function registers a factory for the page's "paintTools" slot. The factory
 * turns the screen's toast and dialog callbacks into hooks and returns the panel tool.
 */
#include "drawing_board/drawing_board_parts.h"

#include "drawing_board/draw_tool.h"
#include "drawing_board/drawing_read_notice.h"
#include "drawing_board/paint_panel_tool.h"
#include "editor/components/block_dialogs.h"
#include "editor/page/editor_machine.h"
#include "editor/page/page_overlay_registry.h"
#include "editor/screen/s_editor.h"
#include "editor/screen/s_editor_state.h"
#include "store/device.h"
#include "workspace/workspace_context.h"

#include <QPointer>

QWidget *DrawingEditorViews::createDrawTool(WorkspaceContext &context, bool small, bool portrait, QWidget *parent)
{
    DrawTool::Form form;
    form.narrow = small;
    form.portrait = portrait;
    return new DrawTool(context.editor(), form, parent);
}

void installDrawingBoardParts()
{
    PageOverlayRegistry::install(QStringLiteral("paintTools"), [](SEditor &screen, QWidget *parent) -> QWidget * {
        const QString type = Device::info().value(QStringLiteral("type")).toString();
        const bool phone = type == QLatin1String("Phone");
        const bool pad = type == QLatin1String("Pad");
        EditorMachine &editor = screen.editorMachine();
        // These three are handed the same parent, and no pointer to them is kept.
        new DrawingReadNotice(editor, parent);
        new ShapeTool(editor, phone, parent);
        new LinePicker(editor, phone, parent);
        SEditorState *state = &screen.state();
        PaintPanelTool::Hooks hooks;
        // The callback is looked up at each call, so one set later is used and an unset one is
        // skipped.
        hooks.toast = [state](const QString &text) {
            if (state->toast)
                state->toast(text, PageToastKind::success);
        };
        hooks.confirm = [state](const QString &title, const QString &message, std::function<void()> onConfirm) {
            if (state->dialogs.confirm) {
                state->dialogs.confirm(title, message, std::move(onConfirm));
                return;
            }
            // Made at first use and kept until the program ends, for pages that offer no dialog of
            // their own.
            static BlockDialogs desktop;
            desktop.confirm(title, message, [onConfirm = std::move(onConfirm)](bool confirmed) {
                if (confirmed)
                    onConfirm();
            });
        };
        return new PaintPanelTool(editor, screen.state().dataMachine(), pad, phone, std::move(hooks), parent);
    });
}
