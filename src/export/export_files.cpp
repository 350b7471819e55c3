/*
 * Turns a note, a finished file or image bytes into a file at a place the user picks. For a note,
 * a temporary work folder collects the content and zips it, then the archive is copied to the
 * chosen path and the folder is dropped. Outcomes travel as strings: the work folder reports bare
 * reasons, and the functions around it put "Error: " in front, which callers test for.
 */
#include "export/export_files.h"

#include "export/export_log.h"
#include "export/export_platform.h"
#include "export/export_text.h"
#include "export/note_export.h"
#include "export/zip_archive.h"
#include "editor/components/block_dialogs.h"
#include "l10n/s.h"
#include "store/data_folder.h"
#include "store/entity.h"
#include "store/file_functions.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

ExportWorkFolder::ExportWorkFolder()
{
    const QString data = getLocalPath();
    if (data.isEmpty() || !QDir(data).exists())
        return;
    auto dir = std::make_unique<QTemporaryDir>(QDir(data).filePath(QStringLiteral("export-XXXXXX")));
    if (!dir->isValid())
        return;
    m_content = std::make_unique<ArchiveContent>(dir->filePath(QStringLiteral("texts.spool")));
    // Assigned last, after the content exists, so a valid folder also has content. Both early
    // returns above leave the two members null.
    m_dir = std::move(dir);
}

ExportWorkFolder::~ExportWorkFolder() = default;

bool ExportWorkFolder::isValid() const
{
    return m_dir != nullptr;
}

void ExportWorkFolder::remove()
{
    // The content goes before the folder because its spool file lies inside. The destructor keeps
    // the same order, as members are destroyed in reverse of their declaration.
    m_content.reset();
    m_dir.reset();
}

QString ExportWorkFolder::writeArchive(const std::function<bool(double)> &progress)
{
    if (!m_content)
        return QStringLiteral("the export folder cannot be created");
    if (m_content->isEmpty())
        return QStringLiteral("nothing to archive");
    // The content has to be finished before it is zipped; if finishing fails, no archive is begun
    // and that reason is returned.
    QString error = m_content->finish();
    if (error.isEmpty())
        error = m_content->writeZip(archivePath(), progress);
    return error;
}

QString ExportWorkFolder::path() const
{
    return m_dir ? m_dir->path() : QString();
}

QString ExportWorkFolder::archivePath() const
{
    return m_dir ? m_dir->filePath(QStringLiteral("export.zip")) : QString();
}

QString exportSaveTitle()
{
    return S::currentOrEnglish().exportTip17();
}

QString exportCancelledText()
{
    return QStringLiteral("Error: ") + S::currentOrEnglish().exportTip11();
}

QString chooseExportPath(ExportPlatform &platform, QWidget *anchor, const QString &suggestedName,
                         const QString &extension, const QString &filter)
{
    const QString chosen = platform.chooseSavePath(anchor, exportSaveTitle(), suggestedName, filter);
    // A cancelled dialog must stay empty: adding the extension would turn it into something like
    // ".zip", which callers would take for a chosen path. A chosen "notes" with "zip" becomes
    // "notes.zip".
    return chosen.isEmpty() ? QString() : withSavedExtension(chosen, extension);
}

QString copyExportTo(const QString &source, const QString &path)
{
    // The copy replaces the file at the path; it is never written through a link.
    if (QFileInfo(path).isSymLink())
        return QStringLiteral("Error: %1 is a symbolic link").arg(path);
    // The refusal is a bare reason, so it gets the prefix here.
    if (const std::optional<QString> refused = fileWriteRefusal(path))
        return QStringLiteral("Error: ") + *refused;
    // Written beside the chosen place and renamed there: one synced write, never half a file.
    return copyFileSafely(source, path);
}

QString exportFileOnPc(ExportPlatform &platform, QWidget *anchor, const QString &source,
                       const QString &suggestedName, const QString &extension)
{
    const QString path = chooseExportPath(platform, anchor, suggestedName, extension);
    if (path.isEmpty())
        return exportCancelledText();
    return copyExportTo(source, path);
}

QString exportImageOnMac(ExportPlatform &platform, QWidget *anchor, const QByteArray &bytes, const QString &name)
{
    const QString path = chooseExportPath(platform, anchor, name, QStringLiteral("png"), QStringLiteral("PNG (*.png)"));
    // Cancelling gives an empty string here, unlike exportFileOnPc(), so the caller can warn
    // instead of reporting an error.
    if (path.isEmpty())
        return QString();
    QString error;
    if (!writeAbsoluteFile(path, bytes, &error))
        return QStringLiteral("Error: ") + error;
    return path;
}

NoteArchive writeNoteArchive(const Entity &note, const QString &name, const QString &type)
{
    // Only a name passed in goes through sanitizedFileName() here; an empty one is built from the
    // title and the id.
    const QString fileName = name.isEmpty() ? exportNoteName(note.title, note.id) : sanitizedFileName(name);
    auto work = std::make_shared<ExportWorkFolder>();
    // Tested before content() is called, which dereferences a pointer that is null in an invalid
    // folder.
    if (!work->isValid())
        return {nullptr, QStringLiteral("Error: the export folder cannot be created")};
    QString error = writeSingleNoteExport(note, fileName, type, work->content());
    if (error.isEmpty())
        error = work->writeArchive();
    // On failure the folder is not handed out, so the local pointer going out of scope removes it
    // with any partial files.
    if (!error.isEmpty()) {
        qCWarning(lcExport) << "note not exported:" << error;
        return {nullptr, QStringLiteral("Error: ") + error};
    }
    return {std::move(work), QString()};
}

QString exportNoteArchiveTo(const Entity &note, const QString &name, const QString &type, const QString &path)
{
    const NoteArchive archive = writeNoteArchive(note, name, type);
    if (!archive.work)
        return archive.error;
    const QString saved = copyExportTo(archive.work->archivePath(), path);
    // The folder is removed whether or not the copy succeeded; the outcome is already held in
    // `saved`.
    archive.work->remove();
    if (saved.startsWith(QLatin1String("Error: ")))
        return saved;
    qCInfo(lcExport) << "archive saved to" << saved;
    return QStringLiteral("SUCCESS");
}

QString saveNoteAsFile(const Entity &note, const QString &name, const QString &type, ExportPlatform &platform,
                       QWidget *anchor)
{
    // Because the path comes first, cancelling creates no work folder.
    const QString path = chooseExportPath(platform, anchor, QStringLiteral("export.zip"), QStringLiteral("zip"));
    if (path.isEmpty())
        return exportCancelledText();
    return exportNoteArchiveTo(note, name, type, path);
}
