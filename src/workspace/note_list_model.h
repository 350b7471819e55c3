#pragma once

#include "store/note_list_row.h"

#include <QAbstractListModel>
#include <QSet>
#include <QTimer>

class EditorMachine;
class NoteMachine;

// The rows of the note list as the store built them (NoteMachine::searchList), with what a row
// shows: the title or "Untitled", the summary masked while the lock on password-protected notes
// is on, and whether it is the current note or lies in the recycle bin. The model neither filters
// nor sorts; it follows the store and the editor machine. The ages the rows show ("29 sec") grow
// while nothing else happens: a row is repainted (dataChanged of UpdateTimeRole) when the text of
// its age changes, and only then; rows that show their date are left alone.
class NoteListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,      // the stored title, possibly empty
        SummaryRole,    // the summary as shown (masked while locked)
        IsSecretRole,
        UpdateTimeRole, // ms since the epoch
        IsCurrentRole,
        IsRecycledRole,
    };

    NoteListModel(NoteMachine &notes, EditorMachine &editor, QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const NoteListRow *rowAt(int row) const;
    [[nodiscard]] QString currentId() const { return m_currentId; }
    [[nodiscard]] bool isSearching() const { return m_searching; }

    // Takes the store's rows again: a changed list resets the model, a changed current note or
    // lock only repaints.
    void refresh();

    // The longest wait before the ages are looked at again (ms).
    static inline int maxAgeRefreshMs = 60000;

signals:
    // The store started or finished a search.
    void searchingChanged(bool searching);

private:
    // Removes the rows that are not in `now` when `now` is the rows with some of them taken out;
    // false, with nothing changed, otherwise.
    bool dropRowsGone(const QList<NoteListRow> &now);
    static constexpr size_t kMaxRemovedRuns = 64;
    // The ages shown are those of now: waits for the next one to change.
    void scheduleAgeRefresh();
    void startAgeTimer();
    void agesDue();
    static constexpr size_t kMaxAgeRuns = 64;

    NoteMachine &m_notes;
    EditorMachine &m_editor;
    QList<NoteListRow> m_rows;
    QSet<QString> m_recycled;
    QString m_currentId;
    bool m_locked = true;
    bool m_searching = false;
    QTimer m_ages;
    qint64 m_agesShownAt = 0; // when the ages shown were last brought up to date
    qint64 m_agesDue = -1;    // when the next one changes; -1: none will
};
