/*
 * Forwards the blocks' requests to the editor state, and keeps the code language either in the
 * notes or, without them, in the host itself.
 */
#include "editor/components/editor_block_host.h"

#include "editor/page/editor_machine.h"
#include "store/device.h"
#include "store/note_machine.h"

EditorBlockHost::EditorBlockHost(EditorMachine& editor, NoteMachine* notes)
    : m_editor(editor), m_notes(notes)
{
}

void EditorBlockHost::switchOverLayerModel(bool open) { m_editor.switchOverLayerModel(open); }

void EditorBlockHost::setLatexInputFocus(bool focused) { m_editor.setLatexInputFocus(focused); }

void EditorBlockHost::setTableInputFocus(bool focused) { m_editor.setTableInputFocus(focused); }

// Without notes the answer is "dart" until setCodeLanguage stores another language in this host.
QString EditorBlockHost::codeLanguage() const { return m_notes ? m_notes->codeLanguage : m_language; }

void EditorBlockHost::setCodeLanguage(const QString& language)
{
    if (m_notes)
        m_notes->setCodeLanguage(language);
    else
        m_language = language;
}

// Reads the sizes afresh on each call and does return a value, although the type is optional.
std::optional<TablePageMetrics> EditorBlockHost::tablePageMetrics() const
{
    TablePageMetrics metrics;
    metrics.contentWidth = m_editor.getContentWidth();
    metrics.pageWidth = m_editor.pageWidth();
    metrics.sideBarShown = m_editor.isSearchBarShow();
    // When the device reports no type, the metrics keep their own default.
    const QString type = Device::info().value(QStringLiteral("type")).toString();
    if (!type.isEmpty())
        metrics.deviceType = type;
    return metrics;
}

EditContext* EditorBlockHost::editContext() const { return m_editor.editContext(); }
