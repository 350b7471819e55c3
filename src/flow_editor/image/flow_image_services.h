#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

// What the flowchart's pictures need of the rest of the program: the data folder's attachment
// directory, the file host, the cloud's upload, the file picker, toasts and the clipboard. One
// instance serves the whole application (the app installs one that reaches the note store and
// the cloud); the default has no data folder, says cloud sync is not available and picks nothing.
class FlowImageServices
{
public:
    virtual ~FlowImageServices();

    // The data folder's "file" directory; empty when none is known.
    [[nodiscard]] virtual QString fileDirectory() const;
    // The file host's domain (addresses on it are downloaded into the file directory).
    [[nodiscard]] virtual QString fileHostDomain() const;
    // The public base address of stored attachments: a cloud picture's address starts with it and "/".
    [[nodiscard]] virtual QString fileHostBase() const;
    // Copies a picked file into the file directory under a new name; its reference (the name,
    // then "||" parts), or an empty text when it cannot be copied.
    virtual QString saveWithoutUploadFile(const QString &path);
    // The cloud address a stored file will get; empty when cloud sync is not usable.
    [[nodiscard]] virtual QString getOssFilePath(const QString &name) const;
    // Uploads a stored file: {"status": "OK", "ossPath"} or {"status": "ERROR", "msg"}; `done`
    // runs once, later.
    virtual void upLoadFileToOss(const QString &name, std::function<void(const QVariantMap &)> done);
    // Starts fetching a file-host address into the file directory (nothing is reported).
    virtual void downloadFileFromUrl(const QString &address);
    // The system file picker for one picture; none when cancelled. `filePicker`, when set, answers
    // instead of the dialog (tests).
    virtual std::optional<QString> pickImageFile(QWidget *parent);
    static inline std::function<std::optional<QString>(QWidget *parent)> filePicker;
    virtual void toast(bool success, const QString &text);
    virtual void setClipboardText(const QString &text);

    [[nodiscard]] static FlowImageServices &current();
    // Installs the application's services (none: the default).
    static void install(std::shared_ptr<FlowImageServices> services);
};

// How an image component shows its text.
struct ResolvedImage
{
    QString imageUrl;
    // "def" placeholder, "file" local file, "err" missing attachment, "oss" file-host address not
    // yet here, "link" web address.
    QString imageKind;
};

// The path of `name` in the file directory when it is a plain file name that is there, else "".
[[nodiscard]] QString flowLocalFilePath(const FlowImageServices &services, const QString &name);
// The local copy of an address (its last "/" segment in the file directory) when present, else the
// address; a missing file-host address is fetched 100 ms later.
[[nodiscard]] QString flowReduceFileUrl(FlowImageServices &services, const QString &address);
// Resolves an image component's text (the placeholder words, "{FILE}/" references, file-host
// and web addresses).
[[nodiscard]] ResolvedImage resolveImageText(FlowImageServices &services, const QString &text);

// The kind of picture reference the options bar sees in a text: "cloud", "web", "file" or "".
[[nodiscard]] QString imageReferenceKind(const FlowImageServices &services, const QString &text);
