#include "editor/text_history.h"

#include <QSet>
#include <QStringView>

#include <algorithm>

namespace {

constexpr int kMaxChunkBlocks = 64;
// About one block in this many ends a chunk.
constexpr size_t kChunkSpread = 16;
// The first snapshot of a text this long (UTF-16 units) is made of parts of the text, not copies:
// opening a big note must not hold it twice. (Parts keep the whole text alive while any snapshot
// still holds one of them, so a smaller note keeps its copies, which go as their snapshots go.)
constexpr qsizetype kSharedFirstSnapshot = 512 * 1024;

// Where the first "\n\n" at or after `from` starts, -1 when none: a search for the line feed
// (vectorised), far quicker over a long line than a search for the pair.
qsizetype blankLineAt(QStringView text, qsizetype from)
{
    while (from < text.size()) {
        const qsizetype feed = text.indexOf(u'\n', from);
        if (feed < 0 || feed + 1 >= text.size())
            return -1;
        if (text.at(feed + 1) == u'\n')
            return feed;
        from = feed + 2;
    }
    return -1;
}

// The text cut into chunks of whole blocks (each block ends after "\n\n"); joining the chunks
// gives the text back.
QList<QStringView> chunksOf(QStringView text)
{
    QList<QStringView> chunks;
    qsizetype chunkStart = 0;
    qsizetype start = 0;
    int blocks = 0;
    while (start < text.size()) {
        const qsizetype blank = blankLineAt(text, start);
        const qsizetype end = blank < 0 ? text.size() : blank + 2;
        ++blocks;
        if (end == text.size() || blocks >= kMaxChunkBlocks
            || qHash(text.mid(start, end - start)) % kChunkSpread == 0) {
            chunks.append(text.mid(chunkStart, end - chunkStart));
            chunkStart = end;
            blocks = 0;
        }
        start = end;
    }
    return chunks;
}

} // namespace

TextHistory::TextHistory(int capacity)
    : m_capacity(qMax(1, capacity))
{
}

TextHistory::Entry TextHistory::makeEntry(const QString &cont, const QString &posi) const
{
    Entry entry;
    entry.posi = posi;
    const QList<QStringView> pieces = chunksOf(cont);
    const QList<Chunk> *reference = nullptr;
    if (!m_entries.isEmpty())
        reference = &m_entries.at(qBound(0, m_index, int(m_entries.size()) - 1)).chunks;
    const qsizetype n = pieces.size();
    const qsizetype m = reference ? reference->size() : 0;
    // Blocks that match the reference from the start and from the end share its strings.
    qsizetype prefix = 0;
    while (prefix < n && prefix < m && pieces.at(prefix) == reference->at(prefix).view())
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < n - prefix && suffix < m - prefix
           && pieces.at(n - 1 - suffix) == reference->at(m - 1 - suffix).view())
        ++suffix;
    entry.chunks.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        if (i < prefix) {
            entry.chunks.append(reference->at(i));
        } else if (i >= n - suffix) {
            entry.chunks.append(reference->at(m - (n - i)));
        } else if ((!reference && cont.size() >= kSharedFirstSnapshot) || pieces.at(i).size() == cont.size()) {
            // The first snapshot, or the whole text in one chunk: parts of the text, not copies.
            entry.chunks.append(Chunk{cont, pieces.at(i).data() - cont.constData(), pieces.at(i).size()});
        } else {
            QString copy = pieces.at(i).toString();
            const qsizetype size = copy.size();
            entry.chunks.append(Chunk{std::move(copy), 0, size});
        }
    }
    return entry;
}

bool TextHistory::sameText(const Entry &entry, const QString &cont)
{
    qsizetype at = 0;
    for (const Chunk &chunk : entry.chunks) {
        if (at + chunk.size > cont.size() || QStringView(cont).mid(at, chunk.size) != chunk.view())
            return false;
        at += chunk.size;
    }
    return at == cont.size();
}

void TextHistory::dropAfterIndex()
{
    if (m_index < m_entries.size() - 1)
        m_entries.resize(m_index + 1);
}

void TextHistory::add(const QString &cont, const QString &posi, qint64 now, int mergeWindowMs)
{
    if (!m_entries.isEmpty() && now - m_stamp < mergeWindowMs) {
        const bool redoWaits = m_index < m_entries.size() - 1;
        if (redoWaits && !sameText(m_entries.at(m_index), cont)) {
            Entry entry = makeEntry(cont, posi);
            dropAfterIndex();
            m_entries.append(std::move(entry));
            m_stamp = now;
            m_index = int(m_entries.size()) - 1;
            return;
        }
        m_entries[m_index] = makeEntry(cont, posi);
        return;
    }
    if (m_entries.isEmpty() && now - m_stamp < mergeWindowMs) {
        m_entries.append(makeEntry(cont, posi));
        m_index = 0;
        return;
    }
    Entry entry = makeEntry(cont, posi);
    dropAfterIndex();
    if (m_entries.size() >= m_capacity)
        m_entries.removeFirst();
    if (m_entries.isEmpty() || !sameText(m_entries.constLast(), cont)) {
        m_entries.append(std::move(entry));
        m_stamp = now;
    }
    m_index = qMax(0, int(m_entries.size()) - 1);
}

bool TextHistory::undo(qint64 now)
{
    if (m_index <= 0)
        return false;
    --m_index;
    m_stamp = now;
    return true;
}

bool TextHistory::redo(qint64 now)
{
    if (m_index >= m_entries.size() - 1)
        return false;
    ++m_index;
    m_stamp = now;
    return true;
}

void TextHistory::clear()
{
    m_entries.clear();
    m_index = 0;
    m_stamp = 0;
}

QString TextHistory::contAt(int i) const
{
    if (i < 0 || i >= m_entries.size())
        return QString();
    const QList<Chunk> &chunks = m_entries.at(i).chunks;
    if (chunks.size() == 1 && chunks.constFirst().from == 0
        && chunks.constFirst().size == chunks.constFirst().owner.size())
        return chunks.constFirst().owner;
    qsizetype total = 0;
    for (const Chunk &chunk : chunks)
        total += chunk.size;
    QString cont;
    cont.reserve(total);
    for (const Chunk &chunk : chunks)
        cont += chunk.view();
    return cont;
}

QString TextHistory::posiAt(int i) const
{
    return i >= 0 && i < m_entries.size() ? m_entries.at(i).posi : QString();
}

qsizetype TextHistory::memoryBytes() const
{
    QSet<const QChar *> seen;
    qsizetype bytes = 0;
    for (const Entry &entry : m_entries) {
        bytes += entry.posi.size() * qsizetype(sizeof(QChar)) + entry.chunks.size() * qsizetype(sizeof(Chunk));
        for (const Chunk &chunk : entry.chunks) {
            if (chunk.owner.isEmpty() || seen.contains(chunk.owner.constData()))
                continue;
            seen.insert(chunk.owner.constData());
            bytes += chunk.owner.size() * qsizetype(sizeof(QChar));
        }
    }
    return bytes;
}
