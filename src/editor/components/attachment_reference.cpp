/*
 * Splits a reference at "||" and decides where its attachment is read from. The checks run in a
 * fixed order: web link, name check, local file, file host, so a local copy wins over the cloud
 * address.
 */
#include "editor/components/attachment_reference.h"

#include "store/path_guard.h"

#include <QFileInfo>
#include <QStringList>

AttachmentReference AttachmentReference::parse(const QString& reference)
{
    AttachmentReference out;
    const QStringList parts = reference.split(QStringLiteral("||"));
    out.partCount = int(parts.size());
    // split() yields at least one part, even for an empty reference, so first() and last() are
    // valid.
    out.fileName = parts.first();
    if (out.fileName.startsWith(QLatin1String("{FILE}/")))
        out.fileName.remove(0, 7);
    if (parts.size() > 1)
        out.second = parts.at(1);
    // With a single part this equals the unstripped first part, which is why resolveAttachment()
    // asks for two parts before using it as an address.
    out.last = parts.last();
    return out;
}

AttachmentSource resolveAttachment(const QString& reference, const QString& fileDir,
                                   const std::function<bool(const QString&)>& isOnFileHost)
{
    if (reference.startsWith(QLatin1String("{Link}/")))
        return {AttachmentSource::Kind::Link, reference.mid(7)};
    const AttachmentReference ref = AttachmentReference::parse(reference);
    if (!isSafeFileName(ref.fileName))
        return {AttachmentSource::Kind::Refused, QString()};
    const std::optional<QString> path = confinedPath(fileDir, ref.fileName);
    if (!path)
        return {AttachmentSource::Kind::Refused, QString()};
    if (QFileInfo(*path).isFile())
        return {AttachmentSource::Kind::Local, *path};
    if (ref.partCount >= 2 && isOnFileHost && isOnFileHost(ref.last))
        return {AttachmentSource::Kind::Cloud, ref.last};
    return {AttachmentSource::Kind::Missing, *path};
}
