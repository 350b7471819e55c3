#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// The undo history of one diagram layer (flowchart or mind map): JSON snapshots.
//
// An add of an empty text or of the current entry's text is ignored. Within the merge window of
// the stamp the current entry is replaced (or, while entries wait for a redo, they are dropped
// and the snapshot appended, as in TextHistory); otherwise the entries after the index are
// dropped, the oldest goes when the history is full, the snapshot is appended unless it equals
// the last entry (stamping the time) and the index moves to the last entry. An initial add
// (opening a note) appends and changes nothing else.
class DiagramHistory
{
public:
    explicit DiagramHistory(int capacity = 20);

    void add(const QString &json, qint64 now, int mergeWindowMs, bool isInit = false);
    bool undo(qint64 now);
    bool redo(qint64 now);
    void clear();

    [[nodiscard]] const QStringList &entries() const { return m_entries; }
    [[nodiscard]] int size() const { return int(m_entries.size()); }
    [[nodiscard]] int index() const { return m_index; }
    [[nodiscard]] qint64 stamp() const { return m_stamp; }
    // The entry at the index ("" for an empty history).
    [[nodiscard]] QString current() const;

private:
    void dropAfterIndex();

    QStringList m_entries;
    int m_index = 0;
    qint64 m_stamp = 0;
    int m_capacity;
};
