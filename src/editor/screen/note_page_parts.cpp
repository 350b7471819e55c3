/*
 * Fills the note page's named slots with factories for block builders and overlay panels. The
 * factories run later, when a page supplies its host or screen, and each panel is created under
 * the parent it is given. What the user picks in a tool panel goes back through a callback to the
 * page state or its actions. Messages from media blocks and from special blocks take different
 * routes but meet in one helper, which shows a toast or writes to the log.
 */
#include "editor/screen/note_page_parts.h"

#include "editor/page/block_builder_registry.h"
#include "editor/components/editor_block_host.h"
#include "editor/components/media_block_builders.h"
#include "editor/components/special_block_builders.h"
#include "editor/components/editor_components_log.h"
#include "editor/page/editor_machine.h"
#include "editor/pickers/emoji_tool_panel.h"
#include "editor/toolbars/link_tool_panel.h"
#include "editor/keys/note_page_actions.h"
#include "editor/outline/outline_view_note.h"
#include "editor/page/page_overlay_registry.h"
#include "editor/screen/s_editor.h"
#include "editor/screen/s_editor_state.h"
#include "editor/toolbars/select_tool_panel.h"
#include "editor/toolbars/tool_panel_pc.h"
#include "editor/toolbars/tool_panel_phone.h"
#include "store/device.h"

#include <QPointer>

namespace {

// A block's message ("Copied", "Save failed", ...) as a toast of the note page; logged where the
// text layer has no page (viewers).
void showBlockToast(SEditorState *page, const QString &text, PageToastKind kind)
{
    // A null page is a normal case here, both for layers without a page and for blocks whose page
    // has already gone.
    if (page)
        page->actions().host().toast(text, kind);
    else
        qCInfo(lcBlocks) << "block message:" << text;
}

// The special blocks' host of the note page: toasts go to the page.
class PageBlockHost final : public EditorBlockHost
{
public:
    PageBlockHost(EditorMachine &editor, NoteMachine *notes, SEditorState *page)
        : EditorBlockHost(editor, notes)
        , m_page(page)
    {
    }
    void showToast(const QString &message, BlockToastKind kind, int) override
    {
        // Any kind other than Error and Warning is shown as a success. The integer argument of the
        // override is not passed on.
        showBlockToast(m_page, message,
                       kind == BlockToastKind::Error     ? PageToastKind::error
                           : kind == BlockToastKind::Warning ? PageToastKind::warning
                                                             : PageToastKind::success);
    }

private:
    // The page may go before the text layer whose blocks report here.
    QPointer<SEditorState> m_page;
};

} // namespace

void installNotePageParts()
{
    // The media blocks need the note store (attachments live in its data folder).
    BlockBuilderRegistry::install(QStringLiteral("image"), [](const BlockBuilderHost &host) {
        // Stays empty without a note store, so the slot then adds no media builders.
        QList<ComponentBuilder> builders;
        // The message callback can run after the page is destroyed. The weak pointer is null by
        // then, and the text goes to the log instead of a dead page.
        QPointer<SEditorState> page = host.page;
        if (host.notes)
            (void)registerMediaBlockBuilders(builders, *host.notes, host.editor,
                                             [page](ToastKind kind, const QString &text, int) {
                                                 showBlockToast(page, text,
                                                                kind == ToastKind::Error ? PageToastKind::error
                                                                    : kind == ToastKind::Warning
                                                                    ? PageToastKind::warning
                                                                    : PageToastKind::success);
                                             });
        return builders;
    });
    BlockBuilderRegistry::install(QStringLiteral("code"), [](const BlockBuilderHost &host) {
        // Each call makes a new host, tied to the editor and page of that call, and hands it over
        // as a shared pointer.
        return specialBlockBuilders(std::make_shared<PageBlockHost>(host.editor, host.notes, host.page));
    });

    PageOverlayRegistry::install(QStringLiteral("toolPanelPc"), [](SEditor &screen, QWidget *parent) -> QWidget * {
        SEditorState *state = &screen.state();
        auto *panel = new ToolPanelPc(screen.editorMachine(),
                                      [state](const QString &type) { state->actions().handleTool(type); }, parent);
        // Up and Down in the open panel scroll its list with the highlight.
        QPointer<ToolPanelPc> shown(panel);
        // The page keeps one scroll hook, so building the panel again replaces it and the newest
        // panel gets the scrolling. After that panel is deleted the weak pointer is null and the
        // hook does nothing.
        state->scrollInsertList = [shown](double offset, bool animate) {
            if (shown)
                shown->scrollTo(offset, animate);
        };
        return panel;
    });
    PageOverlayRegistry::install(QStringLiteral("selectToolPanel"), [](SEditor &screen, QWidget *parent) -> QWidget * {
        SEditorState *state = &screen.state();
        // The picked type takes the same route as in the insert panel, so both end in
        // handleTool().
        return new SelectToolPanel(screen.editorMachine(),
                                   [state](const QString &type) { state->actions().handleTool(type); }, parent);
    });
    // The phone layout's tool bar at the bottom of the page, while the editor has the focus (the
    // AI panel, which would hide it, is not part of this build).
    PageOverlayRegistry::install(QStringLiteral("toolPanelPhone"), [](SEditor &screen, QWidget *parent) -> QWidget * {
        SEditorState *state = &screen.state();
        EditorMachine *editor = &screen.editorMachine();
        return new ToolPanelPhone(
            *editor, [state](const QString &type) { state->actions().handleTool(type); },
            [editor] {
                // This test is a callback, so device type and focus are read each time the panel
                // asks. A value taken once at creation would miss later focus changes.
                return Device::info().value(QStringLiteral("type")).toString() == QLatin1String("Phone")
                    && editor->isEditorFocused();
            },
            parent);
    });
    PageOverlayRegistry::install(QStringLiteral("emojiToolPanel"), [](SEditor &screen, QWidget *parent) -> QWidget * {
        SEditorState *state = &screen.state();
        // Unlike the tool bar's test, this is read once, so the panel keeps the layout it was
        // created with.
        const bool isPhone = Device::info().value(QStringLiteral("type")).toString() == QLatin1String("Phone");
        return new EmojiToolPanel(
            screen.editorMachine(), isPhone, [state](const QString &emoji) { state->actions().selectCallBack(emoji); },
            [state] { state->actions().closeCallBack(); }, parent);
    });
    PageOverlayRegistry::install(QStringLiteral("linkToolPanel"), [](SEditor &screen, QWidget *parent) -> QWidget * {
        SEditorState *state = &screen.state();
        const bool isPhone = Device::info().value(QStringLiteral("type")).toString() == QLatin1String("Phone");
        // The two callbacks split the work: the first opens the link dialog, with an optional
        // start and end for the range concerned, and the second follows an address and ignores the
        // result.
        return new LinkToolPanel(
            screen.editorMachine(),
            [state](const QString &type, const QString &url, std::optional<int> start, std::optional<int> end) {
                state->showLinkDialog(type, url, start, end);
            },
            [state](const QString &address) { (void)state->linkGo(address); }, isPhone, parent);
    });
    PageOverlayRegistry::install(QStringLiteral("outline"), [](SEditor &screen, QWidget *parent) -> QWidget * {
        const bool isPad = Device::info().value(QStringLiteral("type")).toString() == QLatin1String("Pad");
        auto *outline = new OutlineViewNote(screen.editorMachine(), isPad, false, parent);
        // The outline is the receiver, so Qt removes the connection when the outline is deleted
        // and a later update cannot reach it.
        QObject::connect(&screen.state(), &SEditorState::outlineUpdated, outline, &OutlineViewNote::sync);
        return outline;
    });
}
