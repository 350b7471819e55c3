/*
 * Provides the default picture services, keeps the one installed instance and turns a picture's
 * text into something that can be shown. Resolving tries the placeholder words first, then
 * references into the file directory, then addresses, for which a local copy wins over the remote
 * one. Lookups by file name go through one function that keeps them inside the file directory. The
 * defaults answer with empty values, and the resolving functions treat an empty directory or
 * domain as not available.
 */
#include "flow_editor/image/flow_image_services.h"

#include "flow_editor/flow_log.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>

namespace {

// Returns the pointer by reference so that install can replace it in place. The default instance
// is made on first use.
std::shared_ptr<FlowImageServices> &installedImageServices()
{
    static std::shared_ptr<FlowImageServices> services = std::make_shared<FlowImageServices>();
    return services;
}

// A single path segment we may look up in the file directory.
bool isPlainFileName(const QString &name)
{
    // Refuses ".." anywhere, so a name such as "a..b.png" is turned down as well.
    return !name.isEmpty() && name != QLatin1String(".") && !name.contains(QLatin1Char('/'))
        && !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1String("..")) && !name.contains(QChar(0));
}

} // namespace

FlowImageServices::~FlowImageServices() = default;

QString FlowImageServices::fileDirectory() const
{
    return QString();
}

QString FlowImageServices::fileHostDomain() const
{
    return QString();
}

QString FlowImageServices::fileHostBase() const
{
    return QString();
}

QString FlowImageServices::saveWithoutUploadFile(const QString &)
{
    return QString();
}

QString FlowImageServices::getOssFilePath(const QString &) const
{
    return QString();
}

void FlowImageServices::upLoadFileToOss(const QString &, std::function<void(const QVariantMap &)> done)
{
    const QVariantMap refused{{QStringLiteral("status"), QStringLiteral("ERROR")},
                              {QStringLiteral("msg"), QStringLiteral("cloud sync is not available")}};
    // Answers from the event loop, so `done` does not run before this call has returned, just as
    // with a real upload. An empty `done` is allowed.
    QTimer::singleShot(0, qApp, [done, refused] {
        if (done)
            done(refused);
    });
}

void FlowImageServices::downloadFileFromUrl(const QString &) {}

std::optional<QString> FlowImageServices::pickImageFile(QWidget *parent)
{
    if (filePicker)
        return filePicker(parent);
    const QString path = QFileDialog::getOpenFileName(parent, QString(), QString(),
                                                      QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.bmp *.webp)"));
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

void FlowImageServices::toast(bool success, const QString &text)
{
    qCInfo(lcFlow) << (success ? "toast:" : "error toast:") << text;
}

void FlowImageServices::setClipboardText(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

// The reference is good only as long as that instance stays installed, so delayed work should call
// this again rather than keep it.
FlowImageServices &FlowImageServices::current()
{
    return *installedImageServices();
}

void FlowImageServices::install(std::shared_ptr<FlowImageServices> services)
{
    // The stored pointer is never null, which current() relies on when it dereferences it.
    installedImageServices() = services ? std::move(services) : std::make_shared<FlowImageServices>();
}

QString flowLocalFilePath(const FlowImageServices &services, const QString &name)
{
    const QString directory = services.fileDirectory();
    if (directory.isEmpty() || !isPlainFileName(name))
        return QString();
    const QString path = QDir(directory).filePath(name);
    const QFileInfo info(path);
    if (!info.isFile())
        return QString();
    // The resolved file must still lie in the directory (no link out of it).
    const QString root = QFileInfo(directory).canonicalFilePath();
    const QString resolved = info.canonicalFilePath();
    // The added slash keeps a sibling out: with the root "/data/file", a link that leads to
    // "/data/file-old/a.png" does not match.
    if (root.isEmpty() || !resolved.startsWith(root + QLatin1Char('/')))
        return QString();
    // Returned as built from the directory, not with links resolved, because resolveImageText
    // checks whether it starts with the directory's text.
    return path;
}

QString flowReduceFileUrl(FlowImageServices &services, const QString &address)
{
    // "a/b/c.png" gives "c.png"; a text without a slash is taken whole.
    const QString name = address.section(QLatin1Char('/'), -1);
    const QString local = flowLocalFilePath(services, name);
    if (!local.isEmpty())
        return local;
    const QString domain = services.fileHostDomain();
    // This call still returns the remote address. The fetch only helps a later resolve, which can
    // then find the local copy, and it is dropped if other services have been installed by then.
    if (!domain.isEmpty() && address.contains(domain)) {
        FlowImageServices *target = &services;
        QTimer::singleShot(100, qApp, [target, address] {
            // The app's services live as long as the application.
            if (&FlowImageServices::current() == target)
                target->downloadFileFromUrl(address);
        });
    }
    return address;
}

ResolvedImage resolveImageText(FlowImageServices &services, const QString &text)
{
    ResolvedImage resolved;
    if (text == QStringLiteral("图片") || text == QLatin1String("image")) {
        resolved.imageKind = QStringLiteral("def");
        resolved.imageUrl = text;
        return resolved;
    }
    static const QString fileMark = QStringLiteral("{FILE}/");
    const qsizetype mark = text.indexOf(fileMark);
    if (mark >= 0) {
        QString name = text;
        // "{FILE}/a.png" becomes "a.png". The mark is looked for anywhere, and text before it
        // stays part of the name.
        name.remove(mark, fileMark.size());
        resolved.imageUrl = flowLocalFilePath(services, name);
        // A reference whose file is not found has an empty path and shows as an error, with no
        // remote fallback.
        resolved.imageKind = resolved.imageUrl.isEmpty() ? QStringLiteral("err") : QStringLiteral("file");
        return resolved;
    }
    resolved.imageUrl = flowReduceFileUrl(services, text);
    const QString directory = services.fileDirectory();
    const QString domain = services.fileHostDomain();
    // The order matters: a local path is tested first, and the file host before "http", since an
    // address on that host can start with "http" too. What matches none of these becomes the
    // placeholder.
    if (!directory.isEmpty() && resolved.imageUrl.startsWith(directory + QLatin1Char('/')))
        resolved.imageKind = QStringLiteral("file");
    else if (!domain.isEmpty() && resolved.imageUrl.contains(domain))
        resolved.imageKind = QStringLiteral("oss");
    else if (resolved.imageUrl.startsWith(QLatin1String("http")))
        resolved.imageKind = QStringLiteral("link");
    else
        resolved.imageKind = QStringLiteral("def");
    return resolved;
}

QString imageReferenceKind(const FlowImageServices &services, const QString &text)
{
    QString base = services.fileHostBase();
    // The closing slash stops the base from matching a longer name that merely begins with it.
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    if (!text.isEmpty() && !base.isEmpty() && text.startsWith(base))
        return QStringLiteral("cloud");
    // Tested after the cloud base, which may itself start with "https". A plain "http" address
    // gets no kind here, although resolveImageText shows it as a link.
    if (text.startsWith(QLatin1String("https")))
        return QStringLiteral("web");
    if (text.startsWith(QLatin1String("{FILE}")))
        return QStringLiteral("file");
    return QString();
}
