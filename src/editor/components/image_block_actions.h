#pragma once

#include "editor/components/image_alt_text.h"
#include "editor/components/media_block_host.h"

#include <QObject>

#include <memory>
#include <optional>

class ImageNode;
class MutableDocument;

// The actions the image block's builder binds to its node: they turn the views' requests into
// changes of the node (through its setters) and then run the document's change callback, so the
// note is saved. Asynchronous steps (dialogs, the delayed upload of a chosen file, transfers)
// hold the node weakly and end quietly when this object (its view) has gone; transfer progress
// still reaches the node.
class ImageBlockActions : public QObject
{
    Q_OBJECT
public:
    ImageBlockActions(std::shared_ptr<ImageNode> node, const MutableDocument* document, MediaBlockHostPtr host,
                      QObject* parent = nullptr);
    ~ImageBlockActions() override;

    [[nodiscard]] std::shared_ptr<ImageNode> node() const { return m_node.lock(); }
    [[nodiscard]] MediaBlockHost& host() const { return *m_host; }

    // Writes the alt text with this size (whole numbers), the caption given (else the present
    // one) and the present alignment.
    void changeImageSize(double width, double height, const std::optional<QString>& caption = std::nullopt);
    // Writes the alt text with the present caption and size and the new alignment.
    void changeImageAlign(ImageAltText::Align align);
    // "FILE": the open-file dialog, then the chosen file becomes the block's media (880 by 675,
    // uploaded a moment later); "LINK": the link dialog.
    void changeImageUrl(const QString& type);
    // Uploads a local attachment (kind "file" only; other kinds do nothing).
    void upLoadImage(const QString& kind = QStringLiteral("file"));
    // Kind "link": copies the web address; any other kind: save as.
    void downLoadImage(const QString& kind = QStringLiteral("file"));
    // Marks the media loaded and tells the editor state the block measured itself.
    void updateNode();
    void showLinkDialog();
    void showExportDialog();

private:
    void runChangeCallback();
    void storeChosenFile(const BlockDialogs::ChosenFile& file);

    std::weak_ptr<ImageNode> m_node;
    const MutableDocument* m_document;
    MediaBlockHostPtr m_host;
};

// The upload progress of an image node, as the cloud reports it: the fraction while uploading,
// back to 0 once complete.
[[nodiscard]] AttachmentCloud::Progress imageUploadProgress(const std::shared_ptr<ImageNode>& node);
