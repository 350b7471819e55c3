#include "editor/components/note_store_media_host.h"

#include "editor/editor_machine.h"
#include "store/data_folder.h"
#include "store/note_machine.h"
#include "store/note_services.h"

#include <QTimer>
#include <QUrl>

NoteStoreMediaHost::NoteStoreMediaHost(NoteMachine& notes, EditorMachine& editor) : m_notes(notes), m_editor(editor) {}

QString NoteStoreMediaHost::fileDirectory() const
{
    const QString root = m_notes.localPath.isEmpty() ? getLocalPath() : m_notes.localPath;
    return root.isEmpty() ? QString() : root + QStringLiteral("/file");
}

QString NoteStoreMediaHost::fileHostDomain() const
{
    // The setting is the file host's address ("https://files.example.com/"); its host is the domain.
    const QUrl url(m_notes.fileHostUrl.trimmed());
    return url.host().isEmpty() ? m_notes.fileHostUrl.trimmed() : url.host();
}

QString NoteStoreMediaHost::saveWithoutUploadFile(const QString& path, std::optional<qint64> fileSize)
{
    return m_notes.saveWithoutUploadFile(path, fileSize);
}

void NoteStoreMediaHost::showToast(ToastKind kind, const QString& text, int durationMs)
{
    if (toast)
        toast(kind, text, durationMs);
    else
        MediaBlockHost::showToast(kind, text, durationMs);
}

void NoteStoreMediaHost::updateDocumentImage(const QString& nodeId)
{
    if (onUpdateDocumentImage)
        onUpdateDocumentImage(nodeId);
    else
        m_editor.updateDocumentImage(nodeId);
}

void NoteStoreMediaHost::switchOverLayerModel(bool open)
{
    if (onSwitchOverLayerModel)
        onSwitchOverLayerModel(open);
    else
        m_editor.switchOverLayerModel(open);
}

void NoteStoreMediaHost::setPdfAsBackground(const QString& src)
{
    const std::shared_ptr<Entity> note = m_notes.curEntity;
    if (!note)
        return;
    Entity::Update change;
    change.bgFilePath = src;
    note->update(change);
    note->save();
    m_notes.cloud().updateExtraApi(m_notes, note->id, QStringLiteral("bgFilePath"), src);
    // The editor is cleared and built again for the note, now with the PDF pages behind it.
    m_editor.setIsInit();
    EditorMachine* editor = &m_editor;
    QTimer::singleShot(reopenDelayMs, editor, [editor, note] {
        editor->reInit(note.get());
        editor->reInitDone();
    });
}
