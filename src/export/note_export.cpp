/*
 * Puts notes into an archive, either one note under its title line or a whole tree. A batch runs
 * in steps: planBatchExport fixes names and folders, readBatchNote reads and converts a note
 * without the NoteMachine instance, and writeBatchNote adds the result. The later steps share one
 * map from note ids to files, on which links and child folders rest. Errors travel as strings, and
 * an empty one means success.
 */
#include "export/note_export.h"

#include "export/export_text.h"
#include "export/zip_archive.h"
#include "store/entity.h"
#include "store/file_functions.h"
#include "store/note_file_writer.h"
#include "store/note_machine.h"
#include "store/path_guard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// Adds the attachments named in `copies` to `folder` of the archive.
QString copyAttachments(const QStringList &copies, ArchiveContent &archive, const QString &folder)
{
    for (const QString &stored : copies) {
        // Looked up again, since the file may have gone after the links were rewritten; by then
        // the text points at the copy, so the export ends with a reason.
        const std::optional<QString> source = attachmentSource(stored);
        if (!source)
            return QStringLiteral("attachment %1 cannot be copied").arg(stored);
        const QString error = archive.addFile(folder + QLatin1Char('/') + stored, *source);
        if (!error.isEmpty())
            return error;
    }
    return QString();
}

// `file` as seen from `folder`, both relative to the export's top level ("../../a.md").
QString relativeFilePath(const QString &folder, const QString &file)
{
    // Both sides hang below a made-up root, so nothing has to exist on disk: from the folder
    // "a/b", "c.md" becomes "../../c.md".
    const QString top = QStringLiteral("/export");
    return QDir(top + QLatin1Char('/') + folder).relativeFilePath(top + QLatin1Char('/') + file);
}

bool attachmentExists(const QString &stored)
{
    return attachmentSource(stored).has_value();
}

} // namespace

QString writeSingleNoteExport(const Entity &note, const QString &name, const QString &type, ArchiveContent &archive)
{
    QString error = archive.addFolder(name);
    if (!error.isEmpty())
        return error;
    // Worked out and deflated piece by piece: a long note is never held twice more.
    ArchiveContent::TextDeflater text;
    text.add(QStringLiteral("# ") + note.title + QStringLiteral("\n\n"));
    QStringList copies;
    if (note.content) {
        writeExportBody(*note.content, [&](const QString &piece) {
            const AttachmentRewrite rewrite =
                rewriteAttachmentLinks(piece, name, ImageRule::SingleNote, attachmentExists);
            // Each piece lists a name once, but a later piece may name the same attachment, so the
            // lists are merged and the file is added once.
            for (const QString &stored : rewrite.copies) {
                if (!copies.contains(stored))
                    copies.append(stored);
            }
            text.add(rewrite.body);
        });
    }
    error = copyAttachments(copies, archive, name);
    if (!error.isEmpty())
        return error;
    return archive.addText(name + QLatin1Char('.') + type, text.finish());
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
    // Pushed from last to first, because the stack gives back the latest entry: roots A and B go
    // in as B, A, then A comes out and its children land above B, so A's subtree is finished
    // first.
    for (auto it = notes.foldList.crbegin(); it != notes.foldList.crend(); ++it)
        stack.append({*it, QString()});
    while (!stack.isEmpty()) {
        const Pending next = stack.takeLast();
        const std::shared_ptr<Entity> note = notes.entityVos.value(next.id);
        // Children are pushed further down, so stopping here leaves the branch below unvisited.
        // The set also ends a loop in which a note is its own descendant.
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

BatchNoteText batchNoteText(const QString &content, const PlannedNote &planned, const QHash<QString, QString> &files,
                            const QString &untitled)
{
    // Where the attachments lie is found out once, here.
    QHash<QString, QString> found;
    // Found paths are kept for the list of sources below; a name that was not found is looked up
    // again when it recurs.
    const auto exists = [&found](const QString &stored) {
        if (found.contains(stored))
            return true;
        const std::optional<QString> source = attachmentSource(stored);
        if (source)
            found.insert(stored, *source);
        return source.has_value();
    };
    const auto targetFor = [&](const QString &id) -> std::optional<QString> {
        const auto file = files.constFind(id);
        if (file == files.constEnd())
            return std::nullopt;
        // Counted from the folder the linking file lies in, not from its own folder: from "a-1",
        // the file "b-2.md" is "../b-2.md".
        return relativeFilePath(planned.folder, *file);
    };
    QStringList copies;
    ArchiveContent::TextDeflater text;
    writeExportBody(content, [&](const QString &piece) {
        // The link needs the bare name, as the attachment folder stands beside the note's file.
        AttachmentRewrite rewrite = rewriteAttachmentLinks(piece, planned.name, ImageRule::Batch, exists);
        for (const QString &stored : std::as_const(rewrite.copies)) {
            if (!copies.contains(stored))
                copies.append(stored);
        }
        text.add(rewriteNoteLinks(rewrite.body, untitled, targetFor));
    });
    QStringList sources;
    // Each copied name passed `exists` and so has a path in `found`; both lists keep the same
    // order, because writeBatchNote pairs them by index.
    for (const QString &stored : std::as_const(copies))
        sources.append(found.value(stored));
    return {std::move(copies), std::move(sources), text.finish()};
}

ReadBatchNote readBatchNote(const PlannedNote &planned, const QHash<QString, QString> &files, const QString &untitled)
{
    ReadBatchNote read;
    read.note = NoteMachine::readNoteForOpening(planned.id);
    if (read.note && read.note->content)
        read.text = batchNoteText(*read.note->content, planned, files, untitled);
    return read;
}

QString writeBatchNote(NoteMachine &notes, const PlannedNote &planned, const QString &type, ArchiveContent &archive,
                       const QHash<QString, QString> &files, const QString &untitled, ReadBatchNote read)
{
    const std::shared_ptr<Entity> known = notes.entityVos.value(planned.id);
    // Noted before anything below can load the note, so that its content is dropped at the end
    // only if this export brought it in.
    const bool wasLoaded = known && known->isLoaded();
    // A copy kept after a failed write is newer than the file that was read.
    bool adopted = false;
    // A note that was already loaded keeps its content in memory instead of being replaced by the
    // earlier reading.
    if (read.note && !wasLoaded && read.note->id == planned.id && !NoteFileWriter::shared().unsavedCopy(planned.id)) {
        notes.adoptReadNote(std::move(*read.note));
        adopted = true;
    }
    const std::shared_ptr<Entity> note = notes.getEntityDetailById(planned.id);
    // An empty reason lets the export go on without this note; its state may have changed since
    // the plan was made.
    if (!note || note->status != 0)
        return QString();

    QString error;
    bool hasChildren = false;
    for (const QString &child : note->children)
        hasChildren = hasChildren || files.contains(child);
    if (note->content) {
        const QString own = planned.ownFolder();
        // The text worked out beside the reading holds for the note that was read and taken.
        const BatchNoteText text = adopted && read.text ? std::move(*read.text)
                                                        : batchNoteText(*note->content, planned, files, untitled);
        if (!text.copies.isEmpty() || hasChildren)
            error = archive.addFolder(own);
        for (qsizetype i = 0; i < text.copies.size() && error.isEmpty(); ++i)
            error = archive.addFile(own + QLatin1Char('/') + text.copies.at(i), text.sources.at(i));
        if (error.isEmpty()) {
            // The map's path comes first, since links in the other notes were worked out from the
            // same map.
            const auto file = files.constFind(planned.id);
            error = archive.addText(file != files.constEnd() ? *file : planned.file(type), text.text);
        }
    } else if (hasChildren) {
        error = archive.addFolder(planned.ownFolder());
    }

    // Memory does not grow with the number of exported notes.
    if (!wasLoaded && note != notes.curEntity && note->id != notes.curEntityId)
        note->clearContent();
    return error;
}
