#include "editor/screen/note_page_text_layer.h"

#include "document_editor/block_editor.h"
#include "document_editor/scroll_controller.h"
#include "editor/page/block_builder_registry.h"
#include "editor/screen/editor_board.h"
#include "editor/keys/note_page_actions.h"
#include "editor/screen/s_editor_state.h"
#include "store/app_theme.h"

#include <QPointer>

TextLayerLook notePageTextLayerLook(SEditorState &state, ScrollController *scroll)
{
    // The text layer can outlive the page that configured it: a layer taken off the page is
    // deleted later and may still lay out its blocks (a focus it lost as it went) or finish a
    // block's work. It holds the page weakly; once the page has gone its calls do nothing.
    QPointer<SEditorState> page = &state;
    TextLayerLook look;
    look.styles = [](const AttributionSet &attributions) {
        return SEditorState::styleFor(currentAppTheme(), attributions);
    };
    look.selection = state.selectionStyle();
    const ThemePalette &palette = currentAppTheme().palette;
    look.palette.dark = palette.dark;
    if (palette.onSurface.isValid())
        look.palette.onSurface = palette.onSurface;
    if (palette.outline.isValid())
        look.palette.outline = palette.outline;
    if (palette.pageBackground.isValid())
        look.palette.pageBackground = palette.pageBackground;
    if (palette.primary.isValid())
        look.palette.primary = palette.primary;
    look.builders = BlockBuilderRegistry::componentBuilders(
        BlockBuilderHost{state.editorMachine(), state.dataMachine(), &state});
    look.keyboardActions = {[page](EditContext &context, QKeyEvent &event) {
        return page ? page->keyHandler(context, event) : ExecutionInstruction::continueExecution;
    }};
    look.padding = QMarginsF(EditorBoard::kTextLeft, 0, EditorBoard::kTextRightInset, 0);
    look.configure = [page, scroll](BlockEditor &text) {
        text.setScrollController(scroll);
        QHash<QString, std::function<void()>> actions;
        const auto tool = [page](const QString &type) {
            return [page, type] {
                if (page)
                    page->handleTool(type);
            };
        };
        actions.insert(QStringLiteral("onCutPressed"), tool(QStringLiteral("cut")));
        actions.insert(QStringLiteral("onCopyPressed"), tool(QStringLiteral("copy")));
        actions.insert(QStringLiteral("onPastePressed"), tool(QStringLiteral("paste")));
        actions.insert(QStringLiteral("onSelectAllPressed"), tool(QStringLiteral("selectAll")));
        text.setClipboardActions(std::move(actions));
        // The add button beside the caret's block toggles the insert panel.
        text.setAddCallback([page] {
            if (page)
                page->actions().onTapAdd();
        });
        // Once a tap has placed the caret: the link panel for a link under it (Ctrl follows it),
        // pop-ups close.
        text.setTapCallback([page](const QPointF &, bool isUp) {
            if (page && isUp)
                page->actions().onTapCallBack();
        });
    };
    return look;
}
