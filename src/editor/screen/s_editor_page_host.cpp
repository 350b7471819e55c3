/*
 * Passes what the page's actions ask for on to SEditorState, which it holds by reference and must
 * not outlive. The toast and scroll hooks may be unset and are tested before each call. Audio
 * input and file picking are answered here without the state.
 */
#include "editor/screen/s_editor_page_host.h"

#include "editor/components/audio_recorder_module.h"
#include "editor/screen/s_editor_state.h"

#include <QFileDialog>
#include <QFileInfo>

void SEditorPageHost::onChange()
{
    m_state.onChange();
}

bool SEditorPageHost::isAiOpen() const
{
    return m_state.isAiOpen();
}

void SEditorPageHost::openAi(bool isOpen)
{
    m_state.openAi(isOpen);
}

void SEditorPageHost::linkGo(const QString &address)
{
    (void)m_state.linkGo(address);
}

void SEditorPageHost::showLinkDialog()
{
    m_state.showLinkDialog();
}

void SEditorPageHost::handleRelationSpace()
{
    m_state.handleRelationSpace();
}

void SEditorPageHost::showTagDialog()
{
    m_state.showTagDialog();
}

void SEditorPageHost::handlePaste(const std::optional<DocumentSelection> &selection)
{
    m_state.handlePaste(selection);
}

bool SEditorPageHost::hasAudioInput() const
{
    return AudioRecorderModule::inputAvailable();
}

void SEditorPageHost::toast(const QString &text, PageToastKind kind)
{
    if (m_state.toast)
        m_state.toast(text, kind);
}

std::optional<PickedFile> SEditorPageHost::pickFile(const QStringList &extensions)
{
    QStringList patterns;
    for (const QString &extension : extensions)
        patterns << QStringLiteral("*.") + extension;
    // The extensions "png" and "jpg" become the single filter "*.png *.jpg"; an empty list leaves
    // the filter empty, which restricts nothing.
    const QString filter = patterns.isEmpty() ? QString() : patterns.join(QLatin1Char(' '));
    const QString path = QFileDialog::getOpenFileName(nullptr, QString(), QString(), filter);
    // A cancelled dialog returns an empty path, reported as no file.
    if (path.isEmpty())
        return std::nullopt;
    const QFileInfo info(path);
    return PickedFile{path, info.fileName(), info.size()};
}

void SEditorPageHost::saveTitle(const QString &title)
{
    // Passing a value selects autoSave's title branch, so the text is not scheduled here.
    m_state.autoSave(title);
}

void SEditorPageHost::scrollInsertList(double offset, bool animate)
{
    if (m_state.scrollInsertList)
        m_state.scrollInsertList(offset, animate);
}
