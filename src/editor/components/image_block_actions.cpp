/*
 * Carries out what an image block's views ask for: resizing, aligning, choosing, linking,
 * uploading and exporting its media. Size, caption and alignment live together in the node's alt
 * text, so a change parses that text, alters a part and writes it back. Dialogs, toasts and
 * transfers go through the host, and their results come back in callbacks that may run after this
 * object or the node has gone. Steps that replace the media reference finish by running the
 * document's change callback.
 */
#include "editor/components/image_block_actions.h"

#include "document/image_node.h"
#include "document/mutable_document.h"
#include "editor/components/attachment_reference.h"
#include "editor/components/media_block_rules.h"
#include "l10n/s.h"
#include "store/clock.h"

#include <QPointer>
#include <QTimer>

// The node is kept as a weak pointer, so each action has to lock it and give up if it is gone. The
// document is a plain pointer that is not owned and may be null.
ImageBlockActions::ImageBlockActions(std::shared_ptr<ImageNode> node, const MutableDocument* document,
                                     MediaBlockHostPtr host, QObject* parent)
    : QObject(parent), m_node(node), m_document(document), m_host(std::move(host))
{
}

ImageBlockActions::~ImageBlockActions() = default;

AttachmentCloud::Progress imageUploadProgress(const std::shared_ptr<ImageNode>& node)
{
    // Holds the node weakly, so a running transfer does not keep it alive. A fraction of 0.4 is
    // passed on as it is; 1 or more is stored as 0.
    return [weak = std::weak_ptr<ImageNode>(node)](double fraction) {
        if (const auto n = weak.lock())
            n->setProgress(fraction >= 1 ? 0 : fraction);
    };
}

// Does nothing without a document or when no callback is set. Callers run it last, once the node
// holds its new values.
void ImageBlockActions::runChangeCallback()
{
    if (m_document && m_document->changeCallback())
        m_document->changeCallback()();
}

// Parsing the present text first is what preserves the alignment, and the caption when none is
// given. The change callback is not run here; storeChosenFile and showLinkDialog run it themselves
// afterwards.
void ImageBlockActions::changeImageSize(double width, double height, const std::optional<QString>& caption)
{
    const auto n = node();
    if (!n)
        return;
    ImageAltText alt = ImageAltText::parse(n->altText());
    alt.width = width;
    alt.height = height;
    if (caption)
        alt.caption = *caption;
    n->setAltText(alt.toString());
}

void ImageBlockActions::changeImageAlign(ImageAltText::Align align)
{
    const auto n = node();
    if (!n)
        return;
    ImageAltText alt = ImageAltText::parse(n->altText());
    alt.align = align;
    n->setAltText(alt.toString());
}

void ImageBlockActions::changeImageUrl(const QString& type)
{
    if (type == QLatin1String("LINK")) {
        showLinkDialog();
        return;
    }
    if (type != QLatin1String("FILE"))
        return;
    // The answer may come after this object is destroyed; the guarded pointer then reads as null.
    // A dialog closed without a choice gives no file, and the node stays as it was.
    QPointer<ImageBlockActions> self(this);
    m_host->dialogs().chooseFile([self](std::optional<BlockDialogs::ChosenFile> file) {
        if (self && file)
            self->storeChosenFile(*file);
    });
}

void ImageBlockActions::storeChosenFile(const BlockDialogs::ChosenFile& file)
{
    const auto n = node();
    if (!n)
        return;
    const QString extension = mediaExtension(file.name);
    const QString caption = chosenFileCaption(file.name);
    const QString reference = m_host->saveWithoutUploadFile(file.path, std::nullopt);
    // An empty reference means the file could not be stored, so this returns before the node is
    // touched.
    if (reference.isEmpty()) {
        m_host->showToast(ToastKind::Error, S::current().cannotAccessFile());
        return;
    }
    // The copy is in place; the upload starts a moment later and reports to the node. It belongs
    // to the node, not to this view: the chooser that picked the file is replaced by the picture.
    QTimer::singleShot(MediaBlockTimings::chosenUploadDelayMs,
                       [host = m_host, reference, extension, weak = std::weak_ptr<ImageNode>(n)] {
                           if (const auto target = weak.lock())
                               host->cloud().upload(reference, extension, imageUploadProgress(target));
                       });
    // The node gets its reference and size at once, without waiting for the upload. Both are set
    // before the change callback, so that it sees the finished state.
    n->setImageUrl(QStringLiteral("{FILE}/") + reference);
    changeImageSize(kChosenMediaWidth, kChosenMediaHeight, caption);
    runChangeCallback();
}

void ImageBlockActions::showLinkDialog()
{
    const S& s = S::current();
    m_host->switchOverLayerModel(true);
    QPointer<ImageBlockActions> self(this);
    // The callback has its own copy of the host pointer, because it must switch the overlay mode
    // back even when this object has gone.
    MediaBlockHostPtr host = m_host;
    m_host->dialogs().askText(s.insertNetworkMedia(), s.inputMediaUrl(), 1000,
                              [self, host](std::optional<QString> text) {
                                  // Comes before the early return, so cancelling or entering blank
                                  // text also ends the overlay mode begun above.
                                  host->switchOverLayerModel(false);
                                  if (!self || !text || text->trimmed().isEmpty())
                                      return;
                                  const auto n = self->node();
                                  if (!n)
                                      return;
                                  n->setImageUrl(QStringLiteral("{Link}/") + text->trimmed());
                                  self->changeImageSize(kChosenMediaWidth, kChosenMediaHeight,
                                                        S::current().fromNetwork());
                                  self->runChangeCallback();
                              });
}

void ImageBlockActions::upLoadImage(const QString& kind)
{
    if (kind != QLatin1String("file"))
        return;
    const auto n = node();
    if (!n)
        return;
    const QString reference = n->imageUrl();
    const QString extension = mediaExtension(reference);
    const QString base = attachmentBaseName(reference);
    AttachmentCloud& cloud = m_host->cloud();
    // An unusable cloud leaves the address empty; the upload is still attempted, and its result
    // decides what happens.
    const QString address = cloud.isUsable() ? cloud.cloudAddressFor(base + QLatin1Char('.') + extension) : QString();
    const QString rebuilt = rebuiltReference(base, extension, QString(), address);
    // The node is changed only after the upload is accepted. On refusal the user sees a toast and
    // the old reference remains.
    if (!cloud.upload(rebuilt, extension, imageUploadProgress(n))) {
        m_host->showToast(ToastKind::Error, S::current().pleaseEnableCloudSync());
        return;
    }
    n->setImageUrl(QStringLiteral("{FILE}/") + rebuilt);
    runChangeCallback();
}

void ImageBlockActions::downLoadImage(const QString& kind)
{
    const auto n = node();
    if (!n)
        return;
    if (kind == QLatin1String("link")) {
        QString address = n->imageUrl();
        const qsizetype at = address.indexOf(QLatin1String("{Link}/"));
        // 7 is the length of "{Link}/". An address without that marker is copied whole.
        if (at >= 0)
            address.remove(at, 7);
        m_host->dialogs().copyText(address);
        m_host->showToast(ToastKind::Success, S::current().copyTip(), 1000);
        return;
    }
    showExportDialog();
}

void ImageBlockActions::showExportDialog()
{
    const auto n = node();
    if (!n)
        return;
    // Just the file name of the reference is kept and put behind "{FILE}/", so the lookup goes by
    // name in the host's file directory.
    const AttachmentSource source = resolveAttachment(AttachmentReference::parse(n->imageUrl()).fileName.prepend(
                                                          QStringLiteral("{FILE}/")),
                                                      m_host->fileDirectory(), nullptr);
    const QString local = source.kind == AttachmentSource::Kind::Local ? source.location : QString();
    const QString extension = mediaExtension(local);
    const QString name = exportSuggestedName(QDateTime::fromMSecsSinceEpoch(Clock::now()), extension);
    MediaBlockHostPtr host = m_host;
    // Captures the host alone, so the outcome is still shown if this object goes away during the
    // export. Failure is told by the "Error: " prefix; any other result counts as success.
    m_host->dialogs().exportFile(local, name, extension, [host](const QString& result) {
        if (result.startsWith(QLatin1String("Error: ")))
            host->showToast(ToastKind::Error, saveFailedText(S::current().saveFailed(), result));
        else
            host->showToast(ToastKind::Success, S::current().exportTip10());
    });
}

void ImageBlockActions::updateNode()
{
    const auto n = node();
    if (!n)
        return;
    // The node is marked first, so it is already completed when the host is told to update it.
    n->setIsCompleted();
    m_host->updateDocumentImage(n->id());
}

#include "moc_image_block_actions.cpp"
