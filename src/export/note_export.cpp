#include "export/note_export.h"

#include "export/export_text.h"
#include "store/entity.h"
#include "store/file_functions.h"
#include "store/note_machine.h"
#include "store/path_guard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

namespace {

// The attachment in the data folder's "file" folder, or none when it is missing or the name
// would lead elsewhere.
std::optional<QString> attachmentSource(const QString &storedName)
{
    if (!isSafeFileName(storedName))
        return std::nullopt;
    const std::optional<QString> path = localFile(QStringLiteral("file/") + storedName);
    if (!path || !QFileInfo(*path).isFile())
        return std::nullopt;
    return path;
}

// Copies the attachments named in `copies` into `folder` (below `root`).
QString copyAttachments(const QStringList &copies, const QString &root, const QString &folder)
{
    for (const QString &stored : copies) {
        const std::optional<QString> source = attachmentSource(stored);
        const std::optional<QString> destination = confinedPath(root, folder + QLatin1Char('/') + stored);
        if (!source || !destination)
            return QStringLiteral("attachment %1 cannot be copied").arg(stored);
        const QString error = copyExportFile(*source, *destination);
        if (!error.isEmpty())
            return error;
    }
    return QString();
}

QString makeFolder(const QString &root, const QString &relative)
{
    const std::optional<QString> path = relative.isEmpty() ? std::optional<QString>(root) : confinedPath(root, relative);
    if (!path || !QDir().mkpath(*path))
        return QStringLiteral("folder %1 cannot be created").arg(relative);
    return QString();
}

QString writeText(const QString &root, const QString &relative, const QString &text)
{
    const std::optional<QString> path = confinedPath(root, relative);
    if (!path)
        return QStringLiteral("%1 is not a usable file name").arg(relative);
    QString error;
    if (!writeAbsoluteFile(*path, text.toUtf8(), &error))
        return QStringLiteral("%1 cannot be written: %2").arg(relative, error);
    return QString();
}

bool attachmentExists(const QString &stored)
{
    return attachmentSource(stored).has_value();
}

} // namespace

QString writeSingleNoteExport(const Entity &note, const QString &name, const QString &type, const QString &root)
{
    QString error = makeFolder(root, name);
    if (!error.isEmpty())
        return error;
    AttachmentRewrite rewrite;
    if (note.content)
        rewrite = rewriteAttachmentLinks(exportBody(*note.content), name, ImageRule::SingleNote, attachmentExists);
    error = copyAttachments(rewrite.copies, root, name);
    if (!error.isEmpty())
        return error;
    const QString text = QStringLiteral("# ") + note.title + QStringLiteral("\n\n") + rewrite.body;
    return writeText(root, name + QLatin1Char('.') + type, text);
}

QString PlannedNote::file(const QString &type) const
{
    const QString own = name + QLatin1Char('.') + type;
    return folder.isEmpty() ? own : folder + QLatin1Char('/') + own;
}

QString PlannedNote::ownFolder() const
{
    return folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
}

QList<PlannedNote> planBatchExport(const NoteMachine &notes, const QString &untitled)
{
    QList<PlannedNote> plan;
    QSet<QString> seen;
    // Depth first with an explicit stack, children in their order.
    struct Pending
    {
        QString id;
        QString folder;
    };
    QList<Pending> stack;
    for (auto it = notes.foldList.crbegin(); it != notes.foldList.crend(); ++it)
        stack.append({*it, QString()});
    while (!stack.isEmpty()) {
        const Pending next = stack.takeLast();
        const std::shared_ptr<Entity> note = notes.entityVos.value(next.id);
        if (!note || note->status != 0 || seen.contains(next.id))
            continue;
        seen.insert(next.id);
        PlannedNote planned;
        planned.id = next.id;
        planned.folder = next.folder;
        planned.name = exportNoteName(note->title.isEmpty() ? untitled : note->title, note->id);
        plan.append(planned);
        const QString childFolder = planned.ownFolder();
        for (auto child = note->children.crbegin(); child != note->children.crend(); ++child)
            stack.append({*child, childFolder});
    }
    return plan;
}

QString writeBatchNote(NoteMachine &notes, const PlannedNote &planned, const QString &type, const QString &root,
                       const QHash<QString, QString> &files, const QString &untitled)
{
    const std::shared_ptr<Entity> known = notes.entityVos.value(planned.id);
    const bool wasLoaded = known && known->isLoaded();
    const std::shared_ptr<Entity> note = notes.getEntityDetailById(planned.id);
    if (!note || note->status != 0)
        return QString();

    QString error;
    bool hasChildren = false;
    for (const QString &child : note->children)
        hasChildren = hasChildren || files.contains(child);
    if (note->content) {
        const QString own = planned.ownFolder();
        AttachmentRewrite rewrite =
            rewriteAttachmentLinks(exportBody(*note->content), planned.name, ImageRule::Batch, attachmentExists);
        if (!rewrite.copies.isEmpty() || hasChildren)
            error = makeFolder(root, own);
        if (error.isEmpty())
            error = copyAttachments(rewrite.copies, root, own);
        const QDir here(root + QLatin1Char('/') + planned.folder);
        const QString body = rewriteNoteLinks(rewrite.body, untitled, [&](const QString &id) -> std::optional<QString> {
            const auto file = files.constFind(id);
            if (file == files.constEnd())
                return std::nullopt;
            return here.relativeFilePath(root + QLatin1Char('/') + *file);
        });
        if (error.isEmpty())
            error = writeText(root, planned.file(type), body);
    } else if (hasChildren) {
        error = makeFolder(root, planned.ownFolder());
    }

    // Memory does not grow with the number of exported notes.
    if (!wasLoaded && note != notes.curEntity && note->id != notes.curEntityId)
        note->clearContent();
    return error;
}

QString copyExportFile(const QString &source, const QString &destination)
{
    if (QFileInfo(destination).isSymLink())
        return QStringLiteral("%1 is a symbolic link").arg(destination);
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("%1 cannot be read: %2").arg(source, in.errorString());
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly))
        return QStringLiteral("%1 cannot be written: %2").arg(destination, out.errorString());
    QByteArray chunk;
    while (!in.atEnd()) {
        chunk = in.read(1 << 20);
        if (chunk.isEmpty() && in.error() != QFile::NoError)
            return QStringLiteral("%1 cannot be read: %2").arg(source, in.errorString());
        if (out.write(chunk) != chunk.size())
            return QStringLiteral("%1 cannot be written: %2").arg(destination, out.errorString());
    }
    if (!out.commit())
        return QStringLiteral("%1 cannot be written: %2").arg(destination, out.errorString());
    return QString();
}
