/*
 * Gathers into one TextLayerLook what the page's text layer takes from the screen state. Colours,
 * selection style and block builders are read once, at the call, so a theme change shows only in a
 * newly made look. The style, key and button callbacks instead go back to the state each time they
 * run; they hold a raw pointer, so the state must outlive the layer that uses them.
 */
#include "editor/note_page_text_layer.h"

#include "document_editor/block_editor.h"
#include "document_editor/scroll_controller.h"
#include "editor/block_builder_registry.h"
#include "editor/editor_board.h"
#include "editor/note_page_actions.h"
#include "editor/s_editor_state.h"
#include "store/app_theme.h"

TextLayerLook notePageTextLayerLook(SEditorState &state, ScrollController *scroll)
{
    SEditorState *page = &state;
    TextLayerLook look;
    look.styles = [page](const AttributionSet &attributions) { return page->defaultStyleBuilder(attributions); };
    look.selection = state.selectionStyle();
    const ThemePalette &palette = currentAppTheme().palette;
    look.palette.dark = palette.dark;
    // A theme colour that is not set leaves the default of TextLayerLook in place; the same holds
    // for the three below.
    if (palette.onSurface.isValid())
        look.palette.onSurface = palette.onSurface;
    if (palette.outline.isValid())
        look.palette.outline = palette.outline;
    if (palette.pageBackground.isValid())
        look.palette.pageBackground = palette.pageBackground;
    if (palette.primary.isValid())
        look.palette.primary = palette.primary;
    look.builders = BlockBuilderRegistry::componentBuilders(
        BlockBuilderHost{state.editorMachine(), state.dataMachine(), page});
    // The list holds a single action, which passes the key to the state and returns its answer
    // unchanged.
    look.keyboardActions = {[page](EditContext &context, QKeyEvent &event) { return page->keyHandler(context, event); }};
    look.padding = QMarginsF(EditorBoard::kTextLeft, 0, EditorBoard::kTextRightInset, 0);
    // Called later with the editor to set up, so the scroll controller must still be alive then,
    // as the state must.
    look.configure = [page, scroll](BlockEditor &text) {
        text.setScrollController(scroll);
        QHash<QString, std::function<void()>> actions;
        actions.insert(QStringLiteral("onCutPressed"), [page] { page->handleTool(QStringLiteral("cut")); });
        actions.insert(QStringLiteral("onCopyPressed"), [page] { page->handleTool(QStringLiteral("copy")); });
        actions.insert(QStringLiteral("onPastePressed"), [page] { page->handleTool(QStringLiteral("paste")); });
        actions.insert(QStringLiteral("onSelectAllPressed"), [page] { page->handleTool(QStringLiteral("selectAll")); });
        text.setClipboardActions(std::move(actions));
        // The add button beside the caret's block toggles the insert panel.
        text.setAddCallback([page] { page->actions().onTapAdd(); });
        // Once a tap has placed the caret: the link panel for a link under it (Ctrl follows it),
        // pop-ups close.
        text.setTapCallback([page](const QPointF &, bool isUp) {
            if (isUp)
                page->actions().onTapCallBack();
        });
    };
    return look;
}
