#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class Entity;
class ExportPlatform;
class QTemporaryDir;
class QWidget;

// The working folder of one export: a fresh folder "export-XXXXXX" in the data folder holding
// the exported files in "export" and the archive "export.zip" beside them. Each export has its
// own, so a single and a batch export never share files; it is removed with everything in it
// when this goes away. Invalid when there is no data folder or it cannot be made.
class ExportWorkFolder
{
public:
    ExportWorkFolder();
    ~ExportWorkFolder();
    ExportWorkFolder(const ExportWorkFolder &) = delete;
    ExportWorkFolder &operator=(const ExportWorkFolder &) = delete;

    [[nodiscard]] bool isValid() const;
    // The folder whose contents go into the archive.
    [[nodiscard]] QString contentFolder() const;
    [[nodiscard]] QString archivePath() const;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

// The title of the save dialogs of export.
[[nodiscard]] QString exportSaveTitle();
// The result of a cancelled save dialog.
[[nodiscard]] QString exportCancelledText();

// Asks where to save `source` (suggesting `suggestedName`) and copies it there crash-safe; the
// chosen name gets "." + `extension` unless it already ends so. The final path, or a text that
// begins with "Error: " (also when the user cancelled).
[[nodiscard]] QString exportFileOnPc(ExportPlatform &platform, QWidget *anchor, const QString &source,
                                     const QString &suggestedName, const QString &extension);

// Archives the work folder's contents and offers the archive for saving as "export.zip".
// "SUCCESS", or a text that begins with "Error: ".
[[nodiscard]] QString exportZipOnPc(ExportWorkFolder &work, ExportPlatform &platform, QWidget *anchor);

// Asks where to save PNG `bytes` (suggesting `name`) and writes them crash-safe; a chosen name
// that does not end in ".png" gets it. The path, "" when the user cancelled, or a text that
// begins with "Error: " when the write failed.
[[nodiscard]] QString exportImageOnMac(ExportPlatform &platform, QWidget *anchor, const QByteArray &bytes,
                                       const QString &name);

// Exports one note as a Markdown ("md") or text ("txt") file with its attachments in an archive
// and offers it for saving. An empty `name` stands for the title, "-" and the id. "SUCCESS", or a
// text that begins with "Error: " (a failed write, a failed archive, a cancelled dialog).
[[nodiscard]] QString saveNoteAsFile(const Entity &note, const QString &name, const QString &type,
                                     ExportPlatform &platform, QWidget *anchor);
