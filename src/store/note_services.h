#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <functional>

class NoteMachine;

// What the note store asks of the cloud account and sync. The default does nothing: no HTTP client
// is configured, no usage report is sent. The cloud subsystem installs the real one.
class CloudService
{
public:
    virtual ~CloudService() = default;
    // Configures the store's HTTP client (base address, time-outs, interceptors).
    virtual void initHttp(NoteMachine &) {}
    // The usage report sent one second after the store has loaded.
    virtual void analysis(NoteMachine &) {}
    // {"status": "OK"} when cloud sync is usable; the default reports it unavailable.
    virtual QVariantMap verifyCloud(NoteMachine &)
    {
        return {{QStringLiteral("status"), QStringLiteral("ERROR")},
                {QStringLiteral("msg"), QStringLiteral("cloud sync is not available")}};
    }

    // ---- Calls of the note tree and lists; the defaults do nothing (no cloud sync) ----
    // Callers ignore the outcome; an implementation checks verifyCloud() itself.

    // Uploads the whole record of note `id`.
    virtual void getDockNewApi(NoteMachine &, const QString & /*id*/) {}
    // Note `id` went to the recycle bin (`recycled` true) or came back from it.
    virtual void deleteDocApi(NoteMachine &, const QString & /*id*/, bool /*recycled*/) {}
    virtual void deleteForeverDocApi(NoteMachine &, const QStringList & /*ids*/) {}
    virtual void favDocApi(NoteMachine &, const QString & /*id*/, bool /*isFav*/) {}
    // `status` 1: the tag was added to the note, 2: removed.
    virtual void docTagApi(NoteMachine &, const QString & /*id*/, const QString & /*tag*/,
                           int /*status*/) {}
    // One field of note `id` changed: "parent" or "askParentId" with its new value.
    virtual void updateExtraApi(NoteMachine &, const QString & /*id*/, const QString & /*field*/,
                                const QString & /*value*/) {}
    // Uploads the note's local images that have no cloud address yet.
    virtual void entityFileSync(NoteMachine &, const QString & /*id*/) {}
    // The cloud address a new attachment named `fileName` will get, or empty when cloud sync is
    // not usable or no user id is known.
    virtual QString attachmentCloudAddress(NoteMachine &, const QString & /*fileName*/)
    {
        return QString();
    }
    // Uploads the local copy of attachment `reference` when it carries a cloud address.
    virtual bool upLoadFile(NoteMachine &, const QString & /*reference*/,
                            const QString & /*extension*/)
    {
        return false;
    }
};

// Fetches a URL into a file. The file counts as present only once complete: the download goes to
// a temporary file that is renamed into place at the end.
class DownloadQueue
{
public:
    virtual ~DownloadQueue() = default;
    // Calls `done` exactly once (at once or later) with whether `target` now holds the whole
    // download.
    virtual void download(const QUrl &url, const QString &target,
                          std::function<void(bool ok)> done) = 0;
};

// Localised texts the store shows or stores (titles and texts of the example notes, error and
// decryption-failure texts). The application reads them from the message catalogue; the defaults
// are plain English for tests and tools.
class StoreTexts
{
public:
    virtual ~StoreTexts() = default;
    [[nodiscard]] virtual QString exampleTitle() const { return QStringLiteral("Welcome to Kavenda"); }
    [[nodiscard]] virtual QString exampleSub() const
    {
        return QStringLiteral("This is an example of a subnote");
    }
    [[nodiscard]] virtual QString exampleNode() const { return QStringLiteral("Welcome to Kavenda"); }
    [[nodiscard]] virtual QString secretTip1() const { return QStringLiteral("Decryption failed://"); }
    [[nodiscard]] virtual QString openFileError() const
    {
        return QStringLiteral("Cannot open this file, please try again later");
    }
    // ---- Captions of the note list ----
    [[nodiscard]] virtual QString all() const { return QStringLiteral("All notes"); }
    [[nodiscard]] virtual QString fav() const { return QStringLiteral("Favorites"); }
    [[nodiscard]] virtual QString recycle() const { return QStringLiteral("Trash"); }
    // ---- Edge labels of the relation graph ----
    [[nodiscard]] virtual QString relationEdgeParent() const { return QStringLiteral("Parent notes"); }
    [[nodiscard]] virtual QString relationEdgeSubNote() const { return QStringLiteral("Sub note"); }
    [[nodiscard]] virtual QString relationEdgeParentChild() const { return QStringLiteral("Parent and child"); }
    [[nodiscard]] virtual QString relationEdgeLinkTo() const { return QStringLiteral("Link to"); }
    [[nodiscard]] virtual QString relationEdgeLink() const { return QStringLiteral("Link"); }
};

// Turns the text of an imported Markdown or text file into note text. The default keeps the text
// as it is, except that Windows line ends make every line a block of its own; the application
// installs one that reads Markdown.
class ImportedTextReader
{
public:
    virtual ~ImportedTextReader() = default;
    // `fileText`: the file's text as UTF-8; the note text as UTF-8.
    [[nodiscard]] virtual QByteArray noteText(QByteArray fileText) const;
};

// The default queue: no network; every download fails.
class NoDownloadQueue final : public DownloadQueue
{
public:
    void download(const QUrl &url, const QString &target, std::function<void(bool)> done) override;
};
