#include "export/export_files.h"

#include "export/export_log.h"
#include "export/export_platform.h"
#include "export/export_text.h"
#include "export/note_export.h"
#include "export/zip_archive.h"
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
    if (!dir->isValid() || !QDir().mkpath(dir->filePath(QStringLiteral("export"))))
        return;
    m_dir = std::move(dir);
}

ExportWorkFolder::~ExportWorkFolder() = default;

bool ExportWorkFolder::isValid() const
{
    return m_dir != nullptr;
}

QString ExportWorkFolder::contentFolder() const
{
    return m_dir ? m_dir->filePath(QStringLiteral("export")) : QString();
}

QString ExportWorkFolder::archivePath() const
{
    return m_dir ? m_dir->filePath(QStringLiteral("export.zip")) : QString();
}

QString exportSaveTitle()
{
    return QStringLiteral("请选择导出的文件夹");
}

QString exportCancelledText()
{
    return QStringLiteral("Error: 您没有选择文件夹");
}

QString exportFileOnPc(ExportPlatform &platform, QWidget *anchor, const QString &source,
                       const QString &suggestedName, const QString &extension)
{
    const QString chosen = platform.chooseSavePath(anchor, exportSaveTitle(), suggestedName, QString());
    if (chosen.isEmpty())
        return exportCancelledText();
    const QString path = withSavedExtension(chosen, extension);
    const QString error = copyExportFile(source, path);
    if (!error.isEmpty())
        return QStringLiteral("Error: ") + error;
    return path;
}

QString exportZipOnPc(ExportWorkFolder &work, ExportPlatform &platform, QWidget *anchor)
{
    if (!work.isValid())
        return QStringLiteral("Error: the export folder cannot be created");
    const QString error = zipFolder(work.contentFolder(), work.archivePath());
    if (!error.isEmpty() || !QFileInfo::exists(work.archivePath())) {
        qCWarning(lcExport) << "archive not written:" << error;
        return QStringLiteral("Error: ") + (error.isEmpty() ? QStringLiteral("nothing to archive") : error);
    }
    const QString saved = exportFileOnPc(platform, anchor, work.archivePath(), QStringLiteral("export.zip"),
                                         QStringLiteral("zip"));
    if (saved.startsWith(QLatin1String("Error: ")))
        return saved;
    qCInfo(lcExport) << "archive saved to" << saved;
    return QStringLiteral("SUCCESS");
}

QString exportImageOnMac(ExportPlatform &platform, QWidget *anchor, const QByteArray &bytes, const QString &name)
{
    const QString chosen = platform.chooseSavePath(anchor, exportSaveTitle(), name,
                                                   QStringLiteral("PNG (*.png)"));
    if (chosen.isEmpty())
        return QString();
    const QString path = withSavedExtension(chosen, QStringLiteral("png"));
    QString error;
    if (!writeAbsoluteFile(path, bytes, &error))
        return QStringLiteral("Error: ") + error;
    return path;
}

QString saveNoteAsFile(const Entity &note, const QString &name, const QString &type, ExportPlatform &platform,
                       QWidget *anchor)
{
    const QString fileName = name.isEmpty() ? exportNoteName(note.title, note.id) : sanitizedFileName(name);
    ExportWorkFolder work;
    if (!work.isValid())
        return QStringLiteral("Error: the export folder cannot be created");
    const QString error = writeSingleNoteExport(note, fileName, type, work.contentFolder());
    if (!error.isEmpty()) {
        qCWarning(lcExport) << "note not exported:" << error;
        return QStringLiteral("Error: ") + error;
    }
    return exportZipOnPc(work, platform, anchor);
}
