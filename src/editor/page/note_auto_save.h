#pragma once

#include "editor/page/incremental_note_text.h"
#include "editor/page/text_history.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class EditorMachine;
class Entity;
class NoteMachine;

// The autosave of the open note: the only path by which typed text reaches the note store.
//
// Every change of the text (or of the title) restarts one debounce timer; when it fires the note
// is saved once: the Markdown of the whole note, Entity::update, the list rows refreshed, a text
// undo entry, the note file and the index file written, and 100 ms later the page height checked.
// A burst of keystrokes therefore gives one save after the last of them.
//
// A pending save belongs to the note it was scheduled for. It is written before that note leaves
// the editor (EditorMachine::cleanData flushes it, with that note's own text) and when the window
// closes (flush); a save that still finds another note open is dropped, never written into it.
//
// A change waits at most maxWaitMs for its save: typing without a pause is saved every second.
//
// The UI thread does only what must touch the document: it takes the note's text block by block
// (IncrementalNoteText: only changed blocks are written again, the rest are shared strings; a
// flush writes the whole note) and hands them with a copy of the note record to the note writer
// (NoteFileWriter). On the writer's thread the blocks are joined into the note's Markdown, the
// copy is stamped as Entity::update would and written, in the order of all writes of note files,
// so the last one wins; a write that fails is kept and tried again. Back on the UI thread the
// finished text becomes the open note's own (unless something else replaced it meanwhile, such as
// an undo), then the lists, the index and the undo entry follow. Until then every other write of
// that note waits for it (NoteFileWriter::settle), so no write carries the older text.
class NoteAutoSave : public QObject
{
    Q_OBJECT
public:
    explicit NoteAutoSave(EditorMachine &editor, QObject *parent = nullptr);
    ~NoteAutoSave() override;

    // The store whose lists and index follow each save (none: only the note file is written).
    void setNoteMachine(NoteMachine *notes) { m_notes = notes; }
    [[nodiscard]] NoteMachine *noteMachine() const { return m_notes; }

    // Delay between the last change and its save (ms).
    int delayMs = 100;
    // Longest wait of a change for its save while typing goes on without a pause (ms).
    int maxWaitMs = 1000;
    // Delay of the height check after a text save (ms).
    int heightCheckMs = 100;

    // The text of the open note changed: (re)starts the debounce.
    void schedule();
    // The title of the open note changed to `title`: saved with the next save.
    void scheduleTitle(const QString &title);
    [[nodiscard]] bool isPending() const { return m_timer.isActive(); }
    // Writes a pending save now (with the open note's own text) and waits for the note files
    // being written.
    void flush();
    // The open note leaves the editor: a pending save is written now (with its own text) and the
    // texts on their way are waited for, since the note takes each back as its content. Records on
    // their way (a new page size, say) need nothing more from it: they are not waited for.
    void leave();
    // Waits until every note file handed to the writer is on disk.
    void waitForWrites();
    // Writes the open note's record (a new page size, say) on the writer, without waiting: with
    // the pending save when one is due, else after the texts still on their way, which are newer
    // than the note's own.
    void saveRecord();
    // A save still due or on its way is finished now, its undo entry made (an undo then undoes
    // what was typed or pasted last, not the step before).
    void settle();
    // Forgets the blocks kept from earlier saves and primes again, as for a note just opened.
    void primeAfresh();
    // Writes the open note's blocks ahead of its first save (after the note has loaded), so that
    // the first keystroke's save writes only the changed block.
    void prime();
    // The open note's text block by block, one per node of EditorMachine::contentNodes() (see
    // IncrementalNoteText::blockTexts); only the blocks changed since the last save are written.
    [[nodiscard]] QList<QString> blockTexts();

    // What the last text save spent on the UI thread (ms), for the benchmark and the log.
    struct Timing
    {
        double serialise = 0; // the changed blocks' Markdown and the blocks taken (UI thread)
        double record = 0;    // the note record copied for the writer (UI thread)
        double write = 0;     // the blocks joined, stamped and written (on the worker)
        double uiTotal = 0;   // the UI thread's slice that hands the save over (wall clock)
        double uiCpu = 0;     // the same in the UI thread's own processor time (load-independent)
        double apply = 0;     // the UI thread's slice that takes the finished text back: the
                              // note record, the lists, the index and the undo entry (wall clock)
        double history = 0;   // the undo entry, part of `apply`
        int blocksWritten = 0; // blocks whose Markdown was written again (the rest was kept)
    };
    [[nodiscard]] Timing lastTiming() const;
    [[nodiscard]] int saveCount() const { return m_saveCount; }

    // Reports a note file that could not be written (the default logs it). The note writer keeps
    // the text and writes it again; the window shows that it is not on disk yet.
    std::function<void(const QString &error)> onError;
    // Runs after the note list and undo entry were updated by a text save (the page rebuilds its
    // outline there while the side bar is shown).
    std::function<void()> afterTextSave;

signals:
    // A save of note `id` went to the writer.
    void saved(const QString &id);
    // Note `id`'s file is on disk (emitted on the UI thread).
    void written(const QString &id);

private:
    // What a text save hands over, for taking the finished text back.
    struct TextSave
    {
        Entity *note = nullptr;
        quint64 generation = 0;
        quint64 load = 0;
        QString before;               // the note's text when the save was made
        std::optional<QString> posi; // the caret for the undo entry, none without a selection
        bool flushing = false;
    };
    void fire(bool flushing);
    void restartTimer();
    bool acceptsNote(const Entity &note);
    void writeNote(Entity &note);
    void writeText(Entity &note, QList<QString> pieces, TextSave save);
    void applyText(const TextSave &save, const Entity &copy, const TextHistory::Chunks &chunks);
    void heightCheck();
    void primeSlice();

    EditorMachine &m_editor;
    NoteMachine *m_notes = nullptr;
    QTimer m_timer;
    QTimer m_heightTimer;
    // Priming a long note's blocks in slices: its nodes, how far, and for which load.
    static constexpr qsizetype kPrimeAtOnce = 2000;
    static constexpr qint64 kPrimeSliceNs = 2'000'000;
    // A big note's start is painted before its blocks are primed.
    static constexpr int kPrimeAfterStartMs = 50;
    QTimer m_primeTimer;
    QList<DocumentNodePtr> m_priming;
    qsizetype m_primed = 0;
    quint64 m_primeGeneration = 0;
    quint64 m_generation = 0;
    quint64 m_heightGeneration = 0;
    bool m_textPending = false;
    std::optional<QString> m_title;
    // The text of the open note, block by block.
    IncrementalNoteText m_text;
    quint64 m_textGeneration = 0;
    // Since when the oldest change not yet saved waits.
    QElapsedTimer m_pendingSince;
    int m_saveCount = 0;
    Timing m_timing;
    // The text the last text save gave the open note (the next one may replace it too).
    QString m_applied;
    bool m_closing = false;
    // Texts handed to the writer and not back yet, and whether the record is to be written after
    // them (for the note generation given).
    int m_textsInFlight = 0;
    std::optional<quint64> m_recordAfterTexts;
};
