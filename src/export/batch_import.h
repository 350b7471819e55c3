#pragma once

#include <QObject>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <vector>

class NoteMachine;

// Turns Markdown and text files into notes: chosen files each become a root note; a chosen folder
// is imported level by level. On each level ".md" and ".txt" files become notes (of the level's
// parent note), a sub-folder named like a note of its level holds that note's children and
// resource files, an "assets" sub-folder holds resource files of the level's notes, and every
// other file is stored as an attachment, the links to it in those notes rewritten to the stored
// copy. A note file matches the folder named like it without its extension ("v1.2.md" and
// "v1.2"). A sub-folder named like no note gets a note of its name (made when it has notes to
// hold) that holds its notes; links to its other files are looked for in the notes of the level
// above, as for "assets". Links to the files beside the notes of the chosen folder are rewritten
// in those notes.
//
// The work runs on this thread in slices of a few milliseconds, one file per step, so the window
// stays usable; progress() reports each step and cancel() stops after the current one. Files
// without an extension, unreadable files, symbolic links to folders and folders nested deeper
// than kMaxDepth are skipped and reported. At the end the notes whose links were rewritten are
// saved (once each, however many links changed), the index is saved once and the store's
// listeners are told; existing notes are never overwritten.
class BatchImport : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxDepth = 32;

    struct Report
    {
        int notes = 0;
        int files = 0;
        QStringList skipped; // "path: reason"
        bool cancelled = false;
    };

    explicit BatchImport(NoteMachine &notes, QObject *parent = nullptr);
    ~BatchImport() override;

    // Starts importing; false when an import is already running.
    bool importFiles(const QStringList &paths);
    bool importFolder(const QString &folder);
    void cancel();
    // Runs the started import to its end now (without the event loop).
    void runToEnd();

    [[nodiscard]] bool isRunning() const { return m_running; }
    [[nodiscard]] const Report &report() const { return m_report; }
    [[nodiscard]] int stepsDone() const { return m_steps; }

signals:
    void progress(int stepsDone);
    void finished();

private:
    struct NoteEntry
    {
        QString path;
        QString stem; // the file name without its extension
        QString id;
    };
    struct FolderEntry
    {
        QString path;
        QString name;
        QString id;
    };
    struct Level
    {
        QString parentId;
        QString name;
        bool isAssets = false;
        // A folder named like no note: its note is made when a note of it is imported.
        bool needsNote = false;
        // For an assets folder and a folder named like no note: the level whose notes link to
        // its files.
        int upLevel = -1;
        // The chosen folder itself: its files are linked from its own notes.
        bool isTop = false;
        std::vector<NoteEntry> notes;
        std::vector<FolderEntry> folders;
    };
    enum class Kind { Note, File, Folder, Root };
    struct Unit
    {
        Kind kind = Kind::Note;
        QString path;
        int level = -1;
        int index = -1;
        int depth = 0;
    };

    bool start();
    void slice();
    void step(const Unit &unit);
    void enterFolder(const Unit &unit);
    void importNote(const Unit &unit);
    void storeFile(const Unit &unit);
    // The note that holds the notes of level `index`, made first when the level's folder has no
    // note of its name; empty for the top level (or when it cannot be made).
    QString parentOf(int index);
    void rewriteLinks(const QString &noteId, const QString &plain, const QString &encoded, const QString &target);
    void finish();
    // Writes the notes the import changed after writing them (parents, rewritten links).
    void saveChangedNotes();
    void skip(const QString &path, const QString &reason);

    NoteMachine &m_notes;
    QTimer m_timer;
    std::vector<Unit> m_stack;
    std::vector<Level> m_levels;
    Report m_report;
    // Imported notes whose links were rewritten, saved once at the end.
    QSet<QString> m_rewritten;
    // The children imported under each parent, in order: the parent is saved once at the end
    // with them (its file is not written again for every child).
    QHash<QString, QStringList> m_addedChildren;
    int m_steps = 0;
    bool m_running = false;
};
