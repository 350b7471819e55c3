/*
 * Registers a factory that builds the link picker for a note screen; a screen without a data
 * machine gets no panel.
 */
#include "workspace/workspace_page_parts.h"

#include "editor/page/page_overlay_registry.h"
#include "editor/screen/s_editor.h"
#include "editor/screen/s_editor_state.h"
#include "store/device.h"
#include "workspace/relation_panel_pc.h"

void installWorkspacePageParts()
{
    PageOverlayRegistry::install(QStringLiteral("relationPanel"), [](SEditor &screen, QWidget *parent) -> QWidget * {
        // The panel's callback and search node keep pointing into this state, so the panel must
        // not outlive the screen.
        SEditorState *state = &screen.state();
        NoteMachine *notes = state->dataMachine();
        if (!notes)
            return nullptr;
        const bool isPad = Device::info().value(QStringLiteral("type")).toString() == QLatin1String("Pad");
        return new RelationPanelPc(
            *notes, screen.editorMachine(),
            [state](const QString &id, const QString &title) { state->addRelation(id, title); }, isPad,
            &state->relationSearchNode(), parent);
    });
}
