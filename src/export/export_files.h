#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class ArchiveContent;
class Entity;
class ExportPlatform;
class QTemporaryDir;
class QWidget;

// The working folder of one export: a fresh folder "export-XXXXXX" in the data folder holding
// the spool of the archive's texts and the archive "export.zip". Each export has its own, so a
// single and a batch export never share files; it is removed with everything in it when this
// goes away. Invalid when there is no data folder or it cannot be made.
class ExportWorkFolder
{
public:
    ExportWorkFolder();
    ~ExportWorkFolder();
    ExportWorkFolder(const ExportWorkFolder &) = delete;
    ExportWorkFolder &operator=(const ExportWorkFolder &) = delete;

    [[nodiscard]] bool isValid() const;
    // What goes into the archive (only while valid).
    [[nodiscard]] ArchiveContent &content() { return *m_content; }
    [[nodiscard]] QString archivePath() const;
    // The folder itself (empty while invalid).
    [[nodiscard]] QString path() const;
    // Writes the content into the archive ("export.zip" in this folder); see
    // ArchiveContent::writeZip. Empty on success, else the reason.
    [[nodiscard]] QString writeArchive(const std::function<bool(double)> &progress = {});
    // Removes the folder now (it is invalid afterwards).
    void remove();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ArchiveContent> m_content;
};

// The title of the save dialogs of export, in the window's language.
[[nodiscard]] QString exportSaveTitle();
// The result of a cancelled save dialog: "Error: " and what happened, in the window's language.
[[nodiscard]] QString exportCancelledText();

// Asks where to save an export (suggesting `suggestedName`, files of `filter`). The chosen path
// with "." + `extension` unless it already ends so, or empty when the user cancelled.
[[nodiscard]] QString chooseExportPath(ExportPlatform &platform, QWidget *anchor, const QString &suggestedName,
                                       const QString &extension, const QString &filter = QString());
// Copies `source` to `path` (a chosen place) crash-safe: the path, or a text that begins with
// "Error: ".
[[nodiscard]] QString copyExportTo(const QString &source, const QString &path);

// Asks where to save `source` (suggesting `suggestedName`) and copies it there crash-safe; the
// chosen name gets "." + `extension` unless it already ends so. The final path, or a text that
// begins with "Error: " (also when the user cancelled).
[[nodiscard]] QString exportFileOnPc(ExportPlatform &platform, QWidget *anchor, const QString &source,
                                     const QString &suggestedName, const QString &extension);

// Asks where to save PNG `bytes` (suggesting `name`) and writes them crash-safe; a chosen name
// that does not end in ".png" gets it. The path, "" when the user cancelled, or a text that
// begins with "Error: " when the write failed.
[[nodiscard]] QString exportImageOnMac(ExportPlatform &platform, QWidget *anchor, const QByteArray &bytes,
                                       const QString &name);

// The archive of one note as a Markdown ("md") or text ("txt") file with its attachments, written
// into a fresh work folder; touches no widget and no store state, so it may run on a worker
// thread with a copy of the note. An empty `name` stands for the title, "-" and the id.
struct NoteArchive
{
    std::shared_ptr<ExportWorkFolder> work; // holds the written archive; null on failure
    QString error;                           // "Error: " and the reason on failure
};
[[nodiscard]] NoteArchive writeNoteArchive(const Entity &note, const QString &name, const QString &type);

// The archive of one note written and copied to `path` (a place chosen before): "SUCCESS", or a
// text that begins with "Error: ". Touches no widget, so it may run on a worker thread.
[[nodiscard]] QString exportNoteArchiveTo(const Entity &note, const QString &name, const QString &type,
                                          const QString &path);

// Exports one note: asks where to save "export.zip" first, then writes the archive there.
// "SUCCESS", or a text that begins with "Error: " (a cancelled dialog, a failed write, a failed
// archive).
[[nodiscard]] QString saveNoteAsFile(const Entity &note, const QString &name, const QString &type,
                                     ExportPlatform &platform, QWidget *anchor);
