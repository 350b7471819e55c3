#pragma once

#include "export/zip_archive.h"
#include "store/entity.h"

#include <optional>

#include <QHash>
#include <QList>
#include <QString>

class Entity;
class NoteMachine;

// Notes as Markdown or text files in the content of an export archive: one note with its title
// line and attachments, or the whole note tree. Attachments come only from the data folder's
// "file" folder and are read from there when the archive is written.

// The single-note export: <name>.<type> ("# title", a blank line, the body with its attachment
// links pointing at <name>/<stored name>) and the folder <name> with the attachments (there even
// when there are none). Empty on success, else the reason.
[[nodiscard]] QString writeSingleNoteExport(const Entity &note, const QString &name, const QString &type,
                                            ArchiveContent &archive);

// One note of a batch export: its file is <folder>/<name>.<type>, relative to the export root
// (the folder empty for root notes); its attachments and children go below <folder>/<name>.
struct PlannedNote
{
    QString id;
    QString folder;
    QString name;
    [[nodiscard]] QString file(const QString &type) const;
    [[nodiscard]] QString ownFolder() const;
};

// The live notes of the tree in export order (each note before its children), read from the
// index without loading any note. Notes in the recycle bin are left out with their subtrees;
// a note reached twice is exported once. An empty title is named `untitled`.
[[nodiscard]] QList<PlannedNote> planBatchExport(const NoteMachine &notes, const QString &untitled);

// Adds one planned note: the body without a title line, attachment links pointing at copies in
// its own folder, note links pointing at the linked note's exported file relative to this one
// (`files` maps note ids to their files relative to the root). A note that was not loaded before
// is unloaded again afterwards. Empty on success (also for a note that cannot be read, which is
// skipped), else the reason. `read`: the note as read from its file beforehand (on a worker
// thread), taken instead of reading it here.
// The exported text of one planned note from its stored content: the file's deflated bytes and the
// attachments it copies into its own folder. Touches no store state, so it may run on a worker
// thread beside the reading of the note.
struct BatchNoteText
{
    QStringList copies;
    QStringList sources; // where each of `copies` lies in the data folder
    ArchiveContent::DeflatedText text; // deflated where it is worked out
};
[[nodiscard]] BatchNoteText batchNoteText(const QString &content, const PlannedNote &planned,
                                          const QHash<QString, QString> &files, const QString &untitled);

// A note read from its file beforehand (on a worker thread) with its exported text worked out
// there too (none when the note has no content).
struct ReadBatchNote
{
    std::optional<Entity> note;
    std::optional<BatchNoteText> text;
};
[[nodiscard]] ReadBatchNote readBatchNote(const PlannedNote &planned, const QHash<QString, QString> &files,
                                          const QString &untitled);

// `read`: the note read beforehand, taken instead of reading it here; its text is used when the
// note written is the one that was read.
[[nodiscard]] QString writeBatchNote(NoteMachine &notes, const PlannedNote &planned, const QString &type,
                                     ArchiveContent &archive, const QHash<QString, QString> &files,
                                     const QString &untitled, ReadBatchNote read = {});
