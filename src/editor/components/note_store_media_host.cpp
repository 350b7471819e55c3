/*
 * Serves the image and file blocks from the note store and the editor. The host hands them an
 * attachment cloud working over the store's cloud service and download queue, and derives the file
 * folder and the file-host domain from the store's settings. Toasts and the two editor notices go
 * to a page callback where one is set, otherwise to the base class or the editor. When the store
 * reports a moved data folder, the built picture views are told to follow it, and a new PDF
 * background is saved in the note before the editor is rebuilt.
 */
#include "editor/components/note_store_media_host.h"

#include "document/image_node.h"
#include "document/mutable_document.h"
#include "document_editor/default_document_layout.h"
#include "editor/components/image_component.h"
#include "editor/components/media_block_box.h"
#include "editor/page/editor_machine.h"
#include "l10n/s.h"
#include "store/data_folder.h"
#include "store/note_machine.h"
#include "store/note_services.h"

#include <QPointer>
#include <QTimer>
#include <QVariantMap>
#include <QUrl>

namespace {

// The blocks' uploads and fetches over the store's cloud service and download queue.
class NoteStoreAttachmentCloud final : public AttachmentCloud
{
public:
    explicit NoteStoreAttachmentCloud(NoteMachine& notes) : m_notes(&notes) {}

    // An empty result means the cloud can be used. Otherwise the text is the verdict's own
    // message, or the base class's general reason when the store is gone or the verdict carries no
    // message.
    [[nodiscard]] QString unavailableReason() const override
    {
        if (!m_notes)
            return AttachmentCloud::unavailableReason();
        const QVariantMap verdict = m_notes->cloud().verifyCloud(*m_notes);
        if (verdict.value(QStringLiteral("status")).toString() == QLatin1String("OK"))
            return QString();
        const QString why = verdict.value(QStringLiteral("msg")).toString();
        return why.isEmpty() ? AttachmentCloud::unavailableReason() : why;
    }

    [[nodiscard]] QString cloudAddressFor(const QString& fileName) const override
    {
        return m_notes ? m_notes->cloud().attachmentCloudAddress(*m_notes, fileName) : QString();
    }

    bool upload(const QString& reference, const QString& extension, Progress) override
    {
        // The store's upload reports no progress of its own.
        return m_notes && m_notes->cloud().upLoadFile(*m_notes, reference, extension);
    }

    void fetch(const QString& address, const QString& destination, Progress, FetchDone done) override
    {
        // A relative address has no scheme or host to download from, so it is refused like an
        // invalid one. In that case done runs before fetch() returns, so a caller must have its
        // state ready before the call.
        const QUrl url(address);
        if (!m_notes || !url.isValid() || url.isRelative()) {
            if (done)
                done(false, destination, AttachmentCloud::unavailableReason());
            return;
        }
        // The callback captures copies and not this, so a download may finish after this cloud
        // object has gone.
        m_notes->downloads().download(url, destination, [done, destination](bool ok) {
            if (done)
                done(ok, destination, ok ? QString() : S::current().downloadFailedRetry());
        });
    }

private:
    // Turns null when the store is destroyed. The blocks share this object through a shared_ptr
    // and may hold it longer than the store lives, hence the null test in each method.
    QPointer<NoteMachine> m_notes;
};

} // namespace

NoteStoreMediaHost::NoteStoreMediaHost(NoteMachine& notes, EditorMachine& editor) : m_notes(notes), m_editor(editor)
{
    setCloud(std::make_shared<NoteStoreAttachmentCloud>(notes));
    // m_listening is the connection's context object: as a member it is destroyed with the host,
    // which ends the connection, so the lambda cannot run on a dead host.
    QObject::connect(&notes, &NoteMachine::localPathChanged, &m_listening, [this] { followDataFolder(); });
}

// Only views already built are looked at: the others work their sources out when they are built.
void NoteStoreMediaHost::followDataFolder()
{
    auto* layout = dynamic_cast<DefaultDocumentLayout*>(m_editor.documentLayout());
    const std::shared_ptr<MutableDocument>& document = m_editor.document();
    if (!layout || !document)
        return;
    for (const DocumentNodePtr& node : document->nodes()) {
        if (!dynamic_cast<const ImageNode*>(node.get()))
            continue;
        // A node with no built view, or with a view of another type, gives null in one of these
        // casts and is passed over.
        auto* box = dynamic_cast<MediaBlockBox*>(layout->builtViewForNode(node->id()));
        if (auto* image = box ? dynamic_cast<ImageComponent*>(box->child()) : nullptr)
            image->followDataFolder();
    }
}

QString NoteStoreMediaHost::fileDirectory() const
{
    const QString root = m_notes.localPath.isEmpty() ? getLocalPath() : m_notes.localPath;
    return root.isEmpty() ? QString() : root + QStringLiteral("/file");
}

QString NoteStoreMediaHost::fileHostDomain() const
{
    // The setting is the file host's address ("https://files.example.com/"); its host is the domain.
    const QUrl url(m_notes.fileHostUrl.trimmed());
    // A setting without a scheme, such as "files.example.com", parses as a path and has no host,
    // so the trimmed text itself is taken as the domain.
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
    // The entity is changed and saved locally first; the cloud is then sent just the one changed
    // field.
    Entity::Update change;
    change.bgFilePath = src;
    note->update(change);
    note->save();
    m_notes.cloud().updateExtraApi(m_notes, note->id, QStringLiteral("bgFilePath"), src);
    // The editor is cleared and built again for the note, now with the PDF pages behind it.
    m_editor.setIsInit();
    // The editor is the timer's context, so the rebuild is dropped if the editor is destroyed
    // within the delay. The captured shared_ptr keeps the entity alive until then, even if the
    // store opens another note.
    EditorMachine* editor = &m_editor;
    QTimer::singleShot(reopenDelayMs, editor, [editor, note] {
        editor->reInit(note.get());
        editor->reInitDone();
    });
}
