/*
 * Takes attachment references and file names apart by plain text search and puts them together
 * again, without touching the disk. Only the fetch destination is checked, since its name comes
 * from an address.
 */
#include "editor/components/media_block_rules.h"

#include "store/path_guard.h"

#include <QUrl>

QString mediaExtension(const QString& reference)
{
    // "a.tar.gz" gives "gz"; a text without a dot, or ending in one, gives an empty extension.
    const qsizetype dot = reference.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : reference.mid(dot + 1);
}

QString attachmentBaseName(const QString& reference)
{
    // Without a "/" the search returns -1, so the cut starts at 0 and keeps the whole text.
    // "x/a.tar.gz" gives "a".
    QString name = reference.mid(reference.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString rebuiltReference(const QString& baseName, const QString& extension, const QString& size,
                         const QString& cloudAddress)
{
    // The parts have no labels: without a size, the cloud address directly follows the first "||".
    QString out = baseName + QLatin1Char('.') + extension;
    if (!size.isEmpty())
        out += QStringLiteral("||") + size;
    if (!cloudAddress.isEmpty())
        out += QStringLiteral("||") + cloudAddress;
    return out;
}

QString chosenFileCaption(const QString& fileName)
{
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.left(dot);
}

QString exportSuggestedName(const QDateTime& now, const QString& extension)
{
    return now.toString(QStringLiteral("yyyy-MM-dd-HH-mm-ss")) + QLatin1Char('.') + extension;
}

QString fileSaveAsName(const QString& altText, const QString& extension)
{
    const qsizetype dot = altText.indexOf(QLatin1Char('.'));
    QString name = dot < 0 ? altText : altText.left(dot);
    if (extension == QLatin1String("m4a") || extension == QLatin1String("wav")) {
        // "rec 10:30" becomes "rec-10-30".
        name.replace(QLatin1Char(' '), QLatin1Char('-'));
        name.replace(QLatin1Char(':'), QLatin1Char('-'));
    }
    return name;
}

std::optional<QString> fetchDestination(const QString& fileDirectory, const QString& address)
{
    if (fileDirectory.isEmpty())
        return std::nullopt;
    // The segment is cut from the encoded path and decoded afterwards, so an encoded "/" stays
    // inside the name (and makes it refused).
    const QUrl url(address);
    // An address with a scheme loses its query and fragment here, so an ending of "a.png?x=1"
    // gives "a.png"; other text is cut as it stands.
    const QString path = url.isValid() && !url.scheme().isEmpty() ? url.path(QUrl::FullyEncoded) : address;
    const QString name = QUrl::fromPercentEncoding(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1).toUtf8());
    if (!isSafeFileName(name))
        return std::nullopt;
    return confinedPath(fileDirectory, name);
}

QString saveFailedText(const QString& saveFailed, const QString& result)
{
    QString reason = result;
    // The prefix is 7 characters long, and only one at the very start is removed.
    if (reason.startsWith(QLatin1String("Error: ")))
        reason.remove(0, 7);
    return saveFailed + QStringLiteral("，") + reason;
}
