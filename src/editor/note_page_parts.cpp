/*
 * Registers the parts a note page is put together from: block builders under a block group name
 * and page overlays under a panel name. installNotePageParts only hands over factories; each one
 * makes its builders or widget from the host or screen passed to it. The overlay factories give
 * their panels callbacks that lead back to the screen's state or its actions. Those callbacks hold
 * raw pointers, so the state and the editor must outlive the panels.
 */
#include "editor/note_page_parts.h"

#include "editor/block_builder_registry.h"
#include "editor/components/editor_block_host.h"
#include "editor/components/media_block_builders.h"
#include "editor/components/special_block_builders.h"
#include "editor/editor_machine.h"
#include "editor/emoji_tool_panel.h"
#include "editor/link_tool_panel.h"
#include "editor/note_page_actions.h"
#include "editor/outline_view_note.h"
#include "editor/page_overlay_registry.h"
#include "editor/s_editor.h"
#include "editor/s_editor_state.h"
#include "editor/select_tool_panel.h"
#include "editor/tool_panel_pc.h"
#include "editor/tool_panel_phone.h"
#include "store/device.h"

void installNotePageParts()
{
    // The media blocks need the note store (attachments live in its data folder).
    BlockBuilderRegistry::install(QStringLiteral("image"), [](const BlockBuilderHost &host) {
        QList<ComponentBuilder> builders;
        // Without a note store the list stays empty, so this factory adds no media builders.
        if (host.notes)
            (void)registerMediaBlockBuilders(builders, *host.notes, host.editor);
        return builders;
    });
    BlockBuilderRegistry::install(QStringLiteral("code"), [](const BlockBuilderHost &host) {
        // Unlike the media factory above, this one passes host.notes on unchecked, so a null store
        // reaches EditorBlockHost as null.
        return specialBlockBuilders(std::make_shared<EditorBlockHost>(host.editor, host.notes));
    });

    PageOverlayRegistry::install(QStringLiteral("toolPanelPc"), [](SEditor &screen, QWidget *parent) -> QWidget * {
        // The address is taken because the callback runs after this factory has returned;
        // capturing the local screen reference itself would tie it to the factory's parameter.
        SEditorState *state = &screen.state();
        return new ToolPanelPc(screen.editorMachine(),
                               [state](const QString &type) { state->actions().handleTool(type); }, parent);
    });
    PageOverlayRegistry::install(QStringLiteral("selectToolPanel"), [](SEditor &screen, QWidget *parent) -> QWidget * {
        SEditorState *state = &screen.state();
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
                // This test is a callback, so focus and device type are read anew whenever the
                // panel asks, not fixed when it is made.
                return Device::info().value(QStringLiteral("type")).toString() == QLatin1String("Phone")
                    && editor->isEditorFocused();
            },
            parent);
    });
    PageOverlayRegistry::install(QStringLiteral("emojiToolPanel"), [](SEditor &screen, QWidget *parent) -> QWidget * {
        SEditorState *state = &screen.state();
        // Read once, when the panel is made: the panel gets a plain bool and does not follow a
        // later change of device type.
        const bool isPhone = Device::info().value(QStringLiteral("type")).toString() == QLatin1String("Phone");
        return new EmojiToolPanel(
            screen.editorMachine(), isPhone, [state](const QString &emoji) { state->actions().selectCallBack(emoji); },
            [state] { state->actions().closeCallBack(); }, parent);
    });
    PageOverlayRegistry::install(QStringLiteral("linkToolPanel"), [](SEditor &screen, QWidget *parent) -> QWidget * {
        SEditorState *state = &screen.state();
        const bool isPhone = Device::info().value(QStringLiteral("type")).toString() == QLatin1String("Phone");
        // Both link callbacks go to the state itself rather than to its actions. The result of
        // linkGo is dropped, so the panel is not told the outcome.
        return new LinkToolPanel(
            screen.editorMachine(),
            [state](const QString &type, const QString &url, std::optional<int> start, std::optional<int> end) {
                state->showLinkDialog(type, url, start, end);
            },
            [state](const QString &address) { (void)state->linkGo(address); }, isPhone, parent);
    });
    PageOverlayRegistry::install(QStringLiteral("outline"), [](SEditor &screen, QWidget *parent) -> QWidget * {
        const bool isPad = Device::info().value(QStringLiteral("type")).toString() == QLatin1String("Pad");
        // The false is largeIcon: the header icon keeps its smaller size on a pad too.
        auto *outline = new OutlineViewNote(screen.editorMachine(), isPad, false, parent);
        // With the outline as receiver, Qt ends this connection when the panel is deleted.
        QObject::connect(&screen.state(), &SEditorState::outlineUpdated, outline, &OutlineViewNote::sync);
        return outline;
    });
}
