#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class Entity;
class WorkspaceContext;

// The note-opening sequence every workspace view uses: the editor shows its spinner at once, the
// note becomes current 100 ms later and the editor is rebuilt for it, then the server is asked
// for a newer version.
//
// Each open() takes a sequence number; only the latest one goes on. Two quick taps therefore
// never run two overlapping sequences (the last tap wins), and a late reply of the server for a
// note that is no longer current changes nothing. The editor is only ever rebuilt with the
// store's current note, so its autosave cannot write into another note.
class NoteOpener : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        // Ask the server for a newer version once the note is shown.
        bool check = true;
        // Hand the note search field's text to the editor, which selects its first occurrence.
        bool handOverSearch = false;
        // On a phone: show the note page "/note" once the sequence is over.
        bool pushNotePage = false;
        // Rebuild the list rows when the note is not yet the first row (a new note).
        bool refreshList = false;
        // From the spinner to the switch; below 0 the context's switch delay.
        int delayMs = -1;
        // Switch with NoteMachine::switchEntity, which also shows all notes and clears the tag
        // (the note tree); otherwise switchEntityOnly keeps the list as it is.
        bool showAllNotes = false;
    };

    explicit NoteOpener(WorkspaceContext &context);

    // Opens note `id`.
    void open(const QString &id, Options options);
    // Opens note `id` from the ancestor path; nothing while the editor re-initialises.
    bool openFromPath(const QString &id);
    // The editor shows its spinner; `work` runs after the switch delay.
    void afterDelay(std::function<void()> work);
    // Rebuilds the editor for the current note, or empties it when no note is current.
    void rebuildEditor();

    // Run on the worker before a big note is read whole (after its start): tests hold the whole
    // read back there to look at the note while it shows only its start.
    static inline std::function<void()> beforeWholeRead;

    // Number of the latest opening sequence.
    [[nodiscard]] quint64 sequence() const { return m_sequence; }

signals:
    // A sequence showed its note in the editor.
    void opened(const QString &id);

private:
    // A big note read on workers from the tap on: its first blocks, then the whole.
    struct BigRead;
    void startBigRead(quint64 sequence, const QString &id, Options options, const std::shared_ptr<BigRead> &read);
    // Shows the note (its start, or the whole) once the switch delay is over and enough is read,
    // and hands the editor the rest once it is in.
    void goOn(quint64 sequence, const QString &id, Options options, const std::shared_ptr<BigRead> &read);
    // After the store has reloaded: the editor opens the store's current note.
    void followReload();
    // `preview`: the note object the editor shows ahead of the switch (adopted by the store).
    void switchNow(quint64 sequence, const QString &id, Options options,
                   const std::shared_ptr<Entity> &preview = nullptr);
    void check(quint64 sequence, const QString &id, qint64 updateTime, Options options);
    void finish(quint64 sequence, Options options);
    [[nodiscard]] bool isCurrent(quint64 sequence, const QString &id) const;

    WorkspaceContext &m_context;
    quint64 m_sequence = 0;
    // The big read of the latest opening: dropped when another opening takes over.
    std::weak_ptr<BigRead> m_bigRead;
};
