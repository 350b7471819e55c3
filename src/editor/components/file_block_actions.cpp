/*
 * Carries out a file block's commands: upload, fetch, save, open and use as a background. Most
 * begin by resolving the node's reference to a local path or a cloud address, and the outcome
 * decides whether a fetch must come first. Transfers and dialogs can answer after the block is
 * gone, so their callbacks hold a guarded pointer to this object and a shared one to the host,
 * which lets errors still be shown. The loading flag and the progress on the node are the state
 * these steps share.
 */
#include "editor/components/file_block_actions.h"

#include "document/file_node.h"
#include "document/mutable_document.h"
#include "editor/components/attachment_reference.h"
#include "editor/components/editor_components_log.h"
#include "editor/components/file_open_policy.h"
#include "editor/components/media_block_rules.h"
#include "l10n/s.h"

#include <QFileInfo>
#include <QPointer>

FileBlockActions::FileBlockActions(std::shared_ptr<FileNode> node, const MutableDocument* document,
                                   MediaBlockHostPtr host, QObject* parent)
    : QObject(parent), m_node(node), m_document(document), m_host(std::move(host))
{
}

FileBlockActions::~FileBlockActions() = default;

// The returned callback holds the node weakly, so a running transfer does not keep a removed block
// alive. A fraction of 0.4 is stored as progress; 1 or more means finished, which clears the
// loading flag and sets progress back to 0.
AttachmentCloud::Progress fileTransferProgress(const std::shared_ptr<FileNode>& node)
{
    return [weak = std::weak_ptr<FileNode>(node)](double fraction) {
        const auto n = weak.lock();
        if (!n)
            return;
        if (fraction >= 1) {
            n->setIsLoading(false);
            n->setProgress(0);
        } else {
            n->setProgress(fraction);
        }
    };
}

// Returns the second part of a reference when it consists of digits alone, otherwise an empty
// string: "2048" is kept, while "20kb" or a missing part gives nothing.
QString referenceSizePart(const QString& reference)
{
    const AttachmentReference parts = AttachmentReference::parse(reference);
    if (parts.partCount < 2 || parts.second.isEmpty())
        return QString();
    for (const QChar c : parts.second)
        if (!c.isDigit())
            return QString();
    return parts.second;
}

void FileBlockActions::runChangeCallback()
{
    if (m_document && m_document->changeCallback())
        m_document->changeCallback()();
}

// Sums up a reference as a path with two flags. A local file exists, a cloud one is on the file
// host, and a missing one has neither flag but keeps its path, which the recorder needs for a file
// not yet written. Links and refused references give an empty result, so an empty location means
// there is nothing to work with.
FileLocalSource FileBlockActions::reduceUrl(const QString& reference) const
{
    const MediaBlockHost& host = *m_host;
    const AttachmentSource source =
        resolveAttachment(reference, host.fileDirectory(), [&host](const QString& a) { return host.isOnFileHost(a); });
    switch (source.kind) {
    case AttachmentSource::Kind::Local:
        return {source.location, false, true};
    case AttachmentSource::Kind::Cloud:
        return {source.location, true, false};
    case AttachmentSource::Kind::Missing:
        return {source.location, false, false};
    case AttachmentSource::Kind::Refused:
        qCWarning(lcBlocks) << "attachment reference refused (outside the file folder):" << reference;
        break;
    case AttachmentSource::Kind::Link:
        break;
    }
    return {};
}

void FileBlockActions::upload()
{
    const auto n = node();
    if (!n)
        return;
    const FileLocalSource local = reduceUrl(n->src());
    const QString extension = mediaExtension(local.location);
    const QString base = attachmentBaseName(local.location);
    AttachmentCloud& cloud = m_host->cloud();
    const QString address = cloud.isUsable() ? cloud.cloudAddressFor(base + QLatin1Char('.') + extension) : QString();
    const QString rebuilt = rebuiltReference(base, extension, referenceSizePart(n->src()), address);
    // The test for an empty location comes first, so no upload is tried without a file. If the
    // upload does not start, the node keeps its old source and is not marked as loading.
    if (local.location.isEmpty() || !cloud.upload(rebuilt, extension, fileTransferProgress(n))) {
        m_host->showToast(ToastKind::Error, S::current().pleaseEnableCloudSync());
        return;
    }
    n->setIsLoading(true);
    n->setSrc(QStringLiteral("{FILE}/") + rebuilt);
    runChangeCallback();
}

void FileBlockActions::setPdfAsBg()
{
    if (const auto n = node())
        m_host->setPdfAsBackground(n->src());
}

void FileBlockActions::endTransfer()
{
    if (const auto n = node()) {
        n->setIsLoading(false);
        n->setProgress(0);
    }
}

// Downloads an address into the file folder and passes the local path to done, or an empty path on
// failure. If the node or this object is gone, done is not called at all, so nothing vital may
// depend on it. Success does not clear the loading flag here; that comes from the progress
// callback or the caller.
void FileBlockActions::fetchCloudCopy(const QString& address, bool setLoading,
                                      std::function<void(const QString& path)> done)
{
    const auto n = node();
    if (!n)
        return;
    if (setLoading)
        n->setIsLoading(true);
    const std::optional<QString> destination = fetchDestination(m_host->fileDirectory(), address);
    QPointer<FileBlockActions> self(this);
    MediaBlockHostPtr host = m_host;
    // Shared by both failure paths. The host is held separately, so the message appears even when
    // the block has gone; the transfer state is reset before done runs.
    auto fail = [self, host, done](const QString& reason) {
        host->showToast(ToastKind::Error, S::current().downloadFailedRetry() + QStringLiteral(" : ") + reason);
        if (self)
            self->endTransfer();
        if (self && done)
            done(QString());
    };
    if (!destination) {
        qCWarning(lcBlocks) << "cloud address refused (no plain file name):" << address;
        fail(S::current().cannotAccessFile());
        return;
    }
    m_host->cloud().fetch(address, *destination, fileTransferProgress(n),
                          [self, done, fail](bool ok, const QString& path, const QString& message) {
                              if (!ok) {
                                  fail(message);
                                  return;
                              }
                              if (self && done)
                                  done(path);
                          });
}

// Marks the node as loading, then offers the file for export, straight away when it is local or
// after a fetch when it is on the file host. The name and extension are fixed before the fetch, so
// later edits to the title do not change them.
void FileBlockActions::saveAs()
{
    const auto n = node();
    if (!n)
        return;
    const FileLocalSource local = reduceUrl(n->src());
    const QString extension = mediaExtension(local.location);
    const QString name = fileSaveAsName(n->altText(), extension);
    n->setIsLoading(true);
    n->setProgress(-0.1);
    QPointer<FileBlockActions> self(this);
    auto offer = [self, name, extension](const QString& path) {
        if (!self)
            return;
        if (path.isEmpty())
            return; // the fetch failed and said so
        MediaBlockHostPtr host = self->m_host;
        host->dialogs().exportFile(path, name + QLatin1Char('.') + extension, extension,
                                   [self, host](const QString& result) {
                                       if (self)
                                           self->endTransfer();
                                       // Cancelling also comes back as a result, so it is told
                                       // apart from real errors: "Error: disk full" shows a
                                       // message, while exportCancelled ends quietly.
                                       if (result.startsWith(QLatin1String("Error: ")) && result != exportCancelled)
                                           host->showToast(ToastKind::Error, S::current().downloadFailedRetry());
                                   });
    };
    if (local.onFileHost) {
        fetchCloudCopy(local.location, false, offer);
        return;
    }
    if (local.location.isEmpty()) {
        endTransfer(); // a refused reference: nothing to save
        return;
    }
    offer(local.location);
}

// Opens a local file directly and fetches a cloud one first. A missing file is only logged, with
// no message to the user.
void FileBlockActions::openWithOtherApp()
{
    const auto n = node();
    if (!n)
        return;
    const FileLocalSource local = reduceUrl(n->src());
    if (local.onFileHost) {
        QPointer<FileBlockActions> self(this);
        fetchCloudCopy(local.location, true, [self](const QString& path) {
            if (!self || path.isEmpty())
                return;
            self->endTransfer();
            const auto n = self->node();
            // The reference is resolved again after the fetch, and the file is opened only if it
            // now counts as an existing local one.
            const FileLocalSource again = n ? self->reduceUrl(n->src()) : FileLocalSource();
            if (again.exists)
                self->openLocal(again.location);
        });
        return;
    }
    if (!local.exists) {
        qCInfo(lcBlocks) << "nothing to open: the attachment is missing" << n->src();
        return;
    }
    openLocal(local.location);
}

void FileBlockActions::openLocal(const QString& path)
{
    MediaBlockHostPtr host = m_host;
    // Holds copies of the host and path, because the confirmation may be answered after this
    // method has returned.
    auto open = [host, path] {
        if (!host->dialogs().openWithDefaultApplication(path))
            host->showToast(ToastKind::Error, S::current().cannotAccessFile());
    };
    if (!needsOpenConfirmation(path)) {
        open();
        return;
    }
    // A program or script would run rather than open: ask first.
    const auto n = node();
    const QString name = n && !n->altText().isEmpty() ? n->altText() : QFileInfo(path).fileName();
    const S& s = S::current();
    // The over-layer is switched on before the dialog and off in its answer, whether confirmed or
    // not; leaving out either half would leave the editor in the wrong mode.
    host->switchOverLayerModel(true);
    host->dialogs().confirm(s.openWithOtherApp(), name + QStringLiteral("\n\n") + s.continueConfirm(),
                            [host, open](bool confirmed) {
                                host->switchOverLayerModel(false);
                                if (confirmed)
                                    open();
                            });
}

#include "moc_file_block_actions.cpp"
