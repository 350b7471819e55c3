/*
 * Sorts attachment references into kinds by the extensions found in their first "||" part, and
 * derives the icon and the PDF test from that kind. The kind is decided on lower-cased text, while
 * the extension is returned as written.
 */
#include "editor/components/file_kind.h"

#include <QStringList>

namespace {

QString firstPart(const QString& reference)
{
    return reference.section(QStringLiteral("||"), 0, 0);
}

// `lower` must already be lower-case, and the extensions are given without their dot.
bool containsAny(const QString& lower, std::initializer_list<const char*> extensions)
{
    for (const char* ext : extensions) {
        if (lower.contains(QLatin1Char('.') + QLatin1String(ext)))
            return true;
    }
    return false;
}

} // namespace

FileKind fileKindOf(const QString& reference)
{
    // The lists are tried in order, so "notes.txt.mp3" is a Document: ".txt" is found before the
    // audio list is looked at.
    const QString lower = firstPart(reference).toLower();
    if (containsAny(lower, {"doc", "docx", "xlsx", "pdf", "md", "txt", "zip", "ppt"}))
        return FileKind::Document;
    if (containsAny(lower, {"wav", "flac", "opus", "mp3", "aac", "amr", "pcm", "m4a"}))
        return FileKind::Audio;
    if (containsAny(lower, {"mp4", "wmv", "asf", "asx", "rm", "rmvb", "3gp", "mov", "avi", "m4v", "mkv", "flv"}))
        return FileKind::Video;
    return FileKind::Other;
}

QString referenceExtension(const QString& reference)
{
    // Cutting at "||" first keeps dots in later parts out: "a.tar.gz||120" gives "gz". A name
    // without a dot gives an empty text.
    const QString first = firstPart(reference);
    const qsizetype dot = first.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : first.mid(dot + 1);
}

QString fileKindIcon(const QString& reference)
{
    switch (fileKindOf(reference)) {
    case FileKind::Document: {
        const QString ext = referenceExtension(reference);
        // "doc" shares the docx picture; the other document extensions name their own asset.
        if (ext == QLatin1String("doc"))
            return QStringLiteral("assets/images/format-docx.png");
        return QStringLiteral("assets/images/format-") + ext + QStringLiteral(".png");
    }
    case FileKind::Audio: {
        const QString part = firstPart(reference);
        return part.contains(QLatin1String("m4a")) || part.contains(QLatin1String("wav"))
                   ? QStringLiteral("assets/images/record-s.png")
                   : QStringLiteral("assets/images/music.png");
    }
    case FileKind::Video:
        return QStringLiteral("assets/images/video.png");
    case FileKind::Other:
        break;
    }
    return QStringLiteral("assets/images/format-file.png");
}

bool isPdfReference(const QString& reference)
{
    return fileKindOf(reference) == FileKind::Document && referenceExtension(reference) == QLatin1String("pdf");
}
