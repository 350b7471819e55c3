#pragma once

#include "editor/components/media_block_host.h"

#include <QObject>

#include <memory>

class FileNode;
class MutableDocument;

// Where a file block's attachment is read from.
struct FileLocalSource
{
    QString location;      // a path in the file directory, or the cloud address; "" when refused
    bool onFileHost = false; // `location` is the cloud address (the local file is missing)
    bool exists = false;     // `location` is a local file that exists
};

// The actions of a file block, bound to its node by the builder: working out the local source,
// upload, save as, opening with the default application and setting a PDF as the page
// background. They change the node through its setters (transfer state included, so a transfer's
// bar and label survive rebuilds of the view) and run the document's change callback when the
// reference changes. Asynchronous steps hold the node weakly and end quietly when this object
// (the view) has gone.
class FileBlockActions : public QObject
{
    Q_OBJECT
public:
    // The text of exportFile's result when the user cancelled the save dialog.
    static inline const QString exportCancelled = QStringLiteral("Error: cancelled");

    FileBlockActions(std::shared_ptr<FileNode> node, const MutableDocument* document, MediaBlockHostPtr host,
                     QObject* parent = nullptr);
    ~FileBlockActions() override;

    [[nodiscard]] std::shared_ptr<FileNode> node() const { return m_node.lock(); }
    [[nodiscard]] MediaBlockHost& host() const { return *m_host; }
    [[nodiscard]] const MediaBlockHostPtr& hostPtr() const { return m_host; }

    // The local source of a reference: its file in the file directory (confined to it); when that
    // file does not exist and the reference carries a cloud address, that address.
    [[nodiscard]] FileLocalSource reduceUrl(const QString& reference) const;
    // Uploads the block's file; "Please enable cloud sync first" when that cannot start.
    void upload();
    void setPdfAsBg();
    // Save as: fetches a cloud-only file first, then offers the save dialog.
    void saveAs();
    // Opens the file with the system's default application (fetching a cloud-only file first);
    // a program or script is opened only after the user confirmed it.
    void openWithOtherApp();
    // Fetches the cloud copy of the attachment into the file directory; `done` gets the local
    // path, or an empty text after the error toast. `setLoading` marks the transfer in the node.
    void fetchCloudCopy(const QString& address, bool setLoading, std::function<void(const QString& path)> done);

    void runChangeCallback();

private:
    void openLocal(const QString& path);
    void endTransfer();

    std::weak_ptr<FileNode> m_node;
    const MutableDocument* m_document;
    MediaBlockHostPtr m_host;
};

// The transfer progress of a file node as the cloud reports it: the fraction (negative while
// fetching); once an upload completes the loading state is cleared and the progress set to 0.
[[nodiscard]] AttachmentCloud::Progress fileTransferProgress(const std::shared_ptr<FileNode>& node);
// The size part of a reference, when its second "||" part is a whole number of bytes; empty
// otherwise.
[[nodiscard]] QString referenceSizePart(const QString& reference);
