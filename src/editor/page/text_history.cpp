#include "editor/page/text_history.h"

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

// The ends of the chunks of whole blocks the text is cut into (each block ends after "\n\n").
QList<qsizetype> chunkEndsIn(QStringView text)
{
    QList<qsizetype> ends;
    qsizetype start = 0;
    int blocks = 0;
    while (start < text.size()) {
        const qsizetype blank = blankLineAt(text, start);
        const qsizetype end = blank < 0 ? text.size() : blank + 2;
        ++blocks;
        if (end == text.size() || blocks >= kMaxChunkBlocks
            || qHash(text.mid(start, end - start)) % kChunkSpread == 0) {
            ends.append(end);
            blocks = 0;
        }
        start = end;
    }
    return ends;
}

// The text cut at `ends`; joining the chunks gives the text back.
QList<QStringView> chunksAt(QStringView text, const QList<qsizetype> &ends)
{
    QList<QStringView> chunks;
    chunks.reserve(ends.size());
    qsizetype start = 0;
    for (qsizetype end : ends) {
        chunks.append(text.mid(start, end - start));
        start = end;
    }
    return chunks;
}

} // namespace

TextHistory::TextHistory(int capacity)
    : m_capacity(qMax(1, capacity))
{
}

TextHistory::Chunks TextHistory::chunksOf(QStringView text)
{
    Chunks chunks;
    chunks.ends = chunkEndsIn(text);
    chunks.texts.reserve(chunks.ends.size());
    for (QStringView chunk : chunksAt(text, chunks.ends))
        chunks.texts.append(chunk.toString());
    return chunks;
}

QList<qsizetype> TextHistory::chunkEndsOf(QStringView text)
{
    return chunkEndsIn(text);
}

TextHistory::Entry TextHistory::makeEntry(const QString &cont, const QString &posi) const
{
    return makeEntry(cont, posi, chunkEndsIn(cont), nullptr);
}

TextHistory::Entry TextHistory::makeEntry(const QString &cont, const QString &posi, const QList<qsizetype> &ends,
                                          const QList<QString> *texts) const
{
    Entry entry;
    entry.posi = posi;
    const QList<QStringView> pieces = chunksAt(cont, ends);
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
        } else if (texts) {
            const QString &copy = texts->at(i); // copied already
            entry.chunks.append(Chunk{copy, 0, copy.size()});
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
    addEntry(cont, now, mergeWindowMs, [&] { return makeEntry(cont, posi); });
}

void TextHistory::add(const QString &cont, const QString &posi, qint64 now, int mergeWindowMs, const Chunks &chunks)
{
    // Chunks that were not cut from this text are not used.
    const QList<qsizetype> &ends = chunks.ends;
    const bool fits = (cont.isEmpty() ? ends.isEmpty() : !ends.isEmpty() && ends.constLast() == cont.size())
        && chunks.texts.size() == ends.size();
    if (!fits) {
        add(cont, posi, now, mergeWindowMs);
        return;
    }
    addEntry(cont, now, mergeWindowMs, [&] { return makeEntry(cont, posi, ends, &chunks.texts); });
}

void TextHistory::add(const QString &cont, const QString &posi, qint64 now, int mergeWindowMs,
                      const QList<qsizetype> &ends)
{
    // Ends that were not worked out for this text are not used.
    const bool fits = cont.isEmpty() ? ends.isEmpty() : !ends.isEmpty() && ends.constLast() == cont.size();
    if (!fits) {
        add(cont, posi, now, mergeWindowMs);
        return;
    }
    addEntry(cont, now, mergeWindowMs, [&] { return makeEntry(cont, posi, ends, nullptr); });
}

void TextHistory::addEntry(const QString &cont, qint64 now, int mergeWindowMs, const std::function<Entry()> &make)
{
    if (!m_entries.isEmpty() && now - m_stamp < mergeWindowMs) {
        const bool redoWaits = m_index < m_entries.size() - 1;
        if (redoWaits && !sameText(m_entries.at(m_index), cont)) {
            Entry entry = make();
            dropAfterIndex();
            m_entries.append(std::move(entry));
            m_stamp = now;
            m_index = int(m_entries.size()) - 1;
            return;
        }
        m_entries[m_index] = make();
        return;
    }
    if (m_entries.isEmpty() && now - m_stamp < mergeWindowMs) {
        m_entries.append(make());
        m_index = 0;
        return;
    }
    Entry entry = make();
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

void TextHistory::markOpened()
{
    if (m_index >= 0 && m_index < m_entries.size())
        m_entries[m_index].opened = true;
}

bool TextHistory::isOpened(int i) const
{
    return i >= 0 && i < m_entries.size() && m_entries.at(i).opened;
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
