#pragma once

#include <functional>

#include <QList>
#include <QString>
#include <QStringView>
#include <QtGlobal>

// The undo history of a note's text: whole Markdown snapshots ("cont") with the caret and scroll
// position they were taken at ("posi": node index "-" offset "-" vertical scroll position).
//
// Rules of an add (times in milliseconds):
// - Closer than the merge window to the stamp (the time of the last new entry, undo or redo), the
//   entry at the index is replaced (appended to an empty history); the stamp stays. When entries
//   after the index wait for a redo and the text differs from the current entry, they are dropped
//   and the text becomes a new last entry instead, so a redo can never bring back a state that
//   loses what was typed after the undo.
// - Otherwise the entries after the index are dropped, the oldest goes when the history is full,
//   and the entry is appended unless the last entry holds the same text; an append stamps the
//   time. The index moves to the last entry.
//
// Snapshots share memory: a snapshot is kept as chunks of whole blocks (a block ends after a
// blank line; a chunk ends after a block whose hash says so, or after 64 blocks, so chunk edges
// depend on the text around them, not on their place). Chunks equal to those at the start or end
// of the current entry are the same strings, so fifty snapshots of a large note cost about one
// copy of it plus the chunks that changed. The first snapshot of a big note copies nothing: its
// chunks are parts of the text it was made of (the note's own text as it was opened).
class TextHistory
{
public:
    explicit TextHistory(int capacity = 50);

    void add(const QString &cont, const QString &posi, qint64 now, int mergeWindowMs);
    // The same with the text's chunk ends (chunkEndsOf(cont)) worked out already, on another
    // thread, say: the entry is then made without reading the whole text again.
    struct Chunks
    {
        QList<qsizetype> ends;
        QList<QString> texts; // the chunks as strings of their own
    };
    void add(const QString &cont, const QString &posi, qint64 now, int mergeWindowMs, const Chunks &chunks);
    // The same with only the chunk ends known (chunkEndsOf(cont)): the chunks a snapshot does not
    // share are copied out of `cont`.
    void add(const QString &cont, const QString &posi, qint64 now, int mergeWindowMs, const QList<qsizetype> &ends);
    // The text cut into chunks as the entries cut it. Runs on any thread.
    [[nodiscard]] static Chunks chunksOf(QStringView text);
    // Where those chunks end. Runs on any thread.
    [[nodiscard]] static QList<qsizetype> chunkEndsOf(QStringView text);
    // Steps back / forward; false (and no new stamp) at the first / last entry.
    bool undo(qint64 now);
    bool redo(qint64 now);
    void clear();
    // The entry at the index is the note's text as it was opened (read back as the note opens,
    // not as the page wrote it). An entry made in its place later is not.
    void markOpened();
    [[nodiscard]] bool isOpened(int i) const;

    [[nodiscard]] int size() const { return int(m_entries.size()); }
    [[nodiscard]] bool isEmpty() const { return m_entries.isEmpty(); }
    [[nodiscard]] int index() const { return m_index; }
    [[nodiscard]] qint64 stamp() const { return m_stamp; }
    [[nodiscard]] int capacity() const { return m_capacity; }
    [[nodiscard]] QString contAt(int i) const;
    [[nodiscard]] QString posiAt(int i) const;
    // Bytes held by the snapshots' strings, every shared block counted once.
    [[nodiscard]] qsizetype memoryBytes() const;

private:
    // A chunk: a part of a string that it shares (the text a first snapshot was made of) or owns.
    struct Chunk
    {
        QString owner;
        qsizetype from = 0;
        qsizetype size = 0;
        [[nodiscard]] QStringView view() const { return QStringView(owner).mid(from, size); }
    };
    struct Entry
    {
        QList<Chunk> chunks;
        QString posi;
        bool opened = false;
    };

    [[nodiscard]] Entry makeEntry(const QString &cont, const QString &posi) const;
    [[nodiscard]] Entry makeEntry(const QString &cont, const QString &posi, const QList<qsizetype> &ends,
                                  const QList<QString> *texts) const;
    void addEntry(const QString &cont, qint64 now, int mergeWindowMs, const std::function<Entry()> &make);
    [[nodiscard]] static bool sameText(const Entry &entry, const QString &cont);
    void dropAfterIndex();

    QList<Entry> m_entries;
    int m_index = 0;
    qint64 m_stamp = 0;
    int m_capacity;
};
