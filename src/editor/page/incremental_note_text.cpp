#include "editor/page/incremental_note_text.h"
#include "editor/page/let_go.h"

#include "document/list_item_node.h"
#include "document/markdown/markdown_reader.h"
#include "document/markdown/markdown_writer.h"
#include "editor/page/note_content.h"

#include <algorithm>

IncrementalNoteText::IncrementalNoteText()
    : m_key(ChangeNotifier::newListenerKey())
    , m_dirty(std::make_shared<QSet<const DocumentNode *>>())
{
}

IncrementalNoteText::~IncrementalNoteText()
{
    for (const Piece &piece : std::as_const(m_pieces)) {
        if (const DocumentNodePtr node = piece.node.lock())
            node->removeListener(m_key);
    }
}

void IncrementalNoteText::clear()
{
    // What the last note leaves: a long note has tens of thousands of blocks. Their texts, and the
    // listeners this left on their nodes, were made on the UI thread and are freed there, a part
    // per turn; the nodes, read on a worker, go back to one once nothing of this is on them.
    if (!m_pieces.isEmpty() || !m_lastNodes.isEmpty()) {
        struct Left
        {
            QHash<const DocumentNode *, Piece> pieces;
            QList<DocumentNodePtr> nodes;
            QList<QString> texts;
            std::vector<Slot> places;
            ChangeNotifier::ListenerKey key = 0;
        };
        auto left = std::make_shared<Left>(Left{std::exchange(m_pieces, {}), std::exchange(m_lastNodes, {}),
                                                std::exchange(m_lastPieces, {}), std::exchange(m_lastSlots, {}), m_key});
        letGoInSlices([left] {
            constexpr int kPart = 256;
            int done = 0;
            for (auto it = left->pieces.begin(); it != left->pieces.end() && done < kPart; ++done) {
                if (const DocumentNodePtr node = it->node.lock())
                    node->removeListener(left->key);
                it = left->pieces.erase(it);
            }
            if (!left->pieces.isEmpty())
                return true;
            if (!left->texts.isEmpty()) {
                left->texts.resize(qMax<qsizetype>(0, left->texts.size() - 4 * kPart));
                return true;
            }
            letGoOnWorker(std::exchange(left->nodes, {}));
            return false;
        });
    }
    ++m_calls;
    m_key = ChangeNotifier::newListenerKey();
    m_dirty = std::make_shared<QSet<const DocumentNode *>>();
    m_lastAnyWhole = false;
    m_itemsKnown = false;
    m_anyItem = false;
    m_topItem = nullptr;
}

QString IncrementalNoteText::textOf(const QList<DocumentNodePtr> &nodes, bool whole)
{
    return join(piecesOf(nodes, whole));
}

QString IncrementalNoteText::join(const QList<QString> &pieces)
{
    if (pieces.size() == 1)
        return pieces.constFirst();
    qsizetype size = 0;
    for (const QString &piece : pieces)
        size += piece.size();
    QString out;
    out.reserve(size);
    for (const QString &piece : pieces)
        out += piece;
    return out;
}

bool IncrementalNoteText::endsWith(const QList<QString> &pieces, QStringView suffix)
{
    // The last pieces that hold the suffix's length, joined (blocks are short next to the note).
    QString tail;
    for (qsizetype i = pieces.size() - 1; i >= 0 && tail.size() < suffix.size(); --i)
        tail.prepend(pieces.at(i));
    return QStringView(tail).endsWith(suffix);
}

namespace {

// Whether the note's list items all stand indented: their depths then depend on the whole note.
bool onlyIndentedItems(const QList<DocumentNodePtr> &nodes)
{
    bool anyItem = false;
    bool topLevelItem = false;
    for (const DocumentNodePtr &node : nodes) {
        if (const auto *item = dynamic_cast<const ListItemNode *>(node.get())) {
            anyItem = true;
            if (item->indent() <= 0) {
                topLevelItem = true;
                break;
            }
        }
    }
    return anyItem && !topLevelItem;
}

} // namespace

bool IncrementalNoteText::listItemsAllIndented(const QList<DocumentNodePtr> &nodes)
{
    // The same nodes as the last call (most saves): a node keeps its class, so a note without
    // list items still has none, and the top-level item found last time need only be looked at.
    const bool same = nodes.size() == m_lastNodes.size()
        && (nodes.constData() == m_lastNodes.constData()
            || std::equal(nodes.cbegin(), nodes.cend(), m_lastNodes.cbegin(),
                          [](const DocumentNodePtr &a, const DocumentNodePtr &b) { return a.get() == b.get(); }));
    if (same && m_itemsKnown && (!m_anyItem || (m_topItem && m_topItem->indent() <= 0)))
        return false;
    m_itemsKnown = true;
    m_anyItem = false;
    m_topItem = nullptr;
    for (const DocumentNodePtr &node : nodes) {
        if (const auto *item = dynamic_cast<const ListItemNode *>(node.get())) {
            m_anyItem = true;
            if (item->indent() <= 0) {
                m_topItem = item;
                break;
            }
        }
    }
    return m_anyItem && !m_topItem;
}

QList<QString> IncrementalNoteText::piecesOf(const QList<DocumentNodePtr> &nodes, bool whole)
{
    if (whole || listItemsAllIndented(nodes)) {
        clear();
        m_lastWritten = int(nodes.size());
        return {noteTextOf(nodes)};
    }
    return takePieces(nodes, false);
}

QList<QString> IncrementalNoteText::takePieces(const QList<DocumentNodePtr> &nodes, bool priming)
{
    ++m_calls;
    // The nodes the last call had at the same places at the start and the end of the list (most
    // saves: all of them, or all but the few an edit added or removed).
    const qsizetype count = nodes.size();
    const qsizetype lastCount = m_lastNodes.size();
    const qsizetype most = qMin(count, lastCount);
    qsizetype head = 0;
    while (head < most && nodes.at(head).get() == m_lastNodes.at(head).get())
        ++head;
    if (!priming && head == count && count == lastCount && !m_lastAnyWhole)
        return updatePiecesInPlace(nodes);
    qsizetype tail = 0;
    while (tail < most - head && nodes.at(count - 1 - tail).get() == m_lastNodes.at(lastCount - 1 - tail).get())
        ++tail;

    QList<QString> out;
    out.reserve(count);
    QList<QString> pieces;
    pieces.reserve(count);
    std::vector<Slot> placed;
    placed.reserve(size_t(count));
    m_lastWritten = 0;
    const bool anyDirty = !m_dirty->isEmpty();
    for (qsizetype i = 0; i < count; ++i) {
        const DocumentNodePtr &node = nodes.at(i);
        Slot slot;
        slot.present = node != nullptr;
        if (!node) {
            pieces.append(QString());
            placed.push_back(slot);
            continue;
        }
        slot.ind = node->ind();
        slot.wid = node->wid();
        const qsizetype last = i < head ? i : (i >= count - tail ? i - count + lastCount : -1);
        if (last >= 0) {
            // The same node as last time: its text is kept unless it changed since.
            const Slot &before = m_lastSlots[size_t(last)];
            slot.whole = before.whole;
            if (!before.whole && before.ind == slot.ind && before.wid == slot.wid
                && !(anyDirty && m_dirty->contains(node.get()))) {
                out.append(m_lastPieces.at(last));
                pieces.append(m_lastPieces.at(last));
                placed.push_back(slot);
                continue;
            }
        } else {
            slot.whole = isKeptWhole(node.get());
        }
        if (slot.whole && priming) {
            // Written at the first save; building it now would only copy a huge block for nothing.
            pieces.append(QString());
        } else if (slot.whole) {
            // A block too long to show is written from its kept text at every save and never
            // kept here: a second copy of a huge block would double what the open note holds.
            QString block;
            nodeToMarkdown(*node, block);
            out.append(mergeTouchingRuns(block));
            pieces.append(QString());
            ++m_lastWritten;
        } else {
            out.append(keptPiece(node));
            pieces.append(out.constLast());
        }
        placed.push_back(slot);
    }
    m_lastAnyWhole = std::any_of(placed.begin(), placed.end(), [](const Slot &slot) { return slot.whole; });
    m_lastNodes = nodes;
    m_lastPieces = std::move(pieces);
    m_lastSlots = std::move(placed);
    dropLeftNodes(nodes);
    return out;
}

QList<QString> IncrementalNoteText::blockTexts(const QList<DocumentNodePtr> &nodes)
{
    if (listItemsAllIndented(nodes))
        return {};
    (void)takePieces(nodes, false);
    return m_lastPieces;
}

QList<QString> IncrementalNoteText::updatePiecesInPlace(const QList<DocumentNodePtr> &nodes)
{
    // The same nodes in the same places and no block kept whole: the last call's pieces are this
    // call's too, but for the blocks that changed. They are replaced where they stand, so a save
    // of a long note costs a look at each node instead of new lists of every block (the list the
    // last save handed out is no longer shared once its text has been joined).
    m_lastWritten = 0;
    const bool anyDirty = !m_dirty->isEmpty();
    const qsizetype count = nodes.size();
    for (qsizetype i = 0; i < count; ++i) {
        const DocumentNode *node = nodes.at(i).get();
        if (!node)
            continue;
        Slot &slot = m_lastSlots[size_t(i)];
        if (slot.ind == node->ind() && slot.wid == node->wid() && !(anyDirty && m_dirty->contains(node)))
            continue;
        slot.ind = node->ind();
        slot.wid = node->wid();
        m_lastPieces[i] = keptPiece(nodes.at(i));
    }
    dropLeftNodes(nodes);
    return m_lastPieces;
}

qsizetype IncrementalNoteText::primePart(const QList<DocumentNodePtr> &nodes, qsizetype from, qsizetype count)
{
    if (from <= 0) {
        m_primePieces.clear();
        m_primePieces.reserve(nodes.size());
        m_primeSlots.clear();
        m_primeSlots.reserve(size_t(nodes.size()));
        m_primeAnyWhole = false;
        m_primeCalls = m_calls;
        if (m_pieces.isEmpty())
            m_pieces.reserve(nodes.size());
    } else if (m_primeCalls != m_calls || m_primePieces.size() != from) {
        // A save took the blocks since the last part: its places are newer than these.
        m_primePieces = {};
        m_primeSlots = {};
        return nodes.size();
    }
    const qsizetype end = qMin(nodes.size(), qMax<qsizetype>(0, from) + count);
    for (qsizetype i = qMax<qsizetype>(0, from); i < end; ++i) {
        // As takePieces() primes a node it never met. A block written here that changes later is
        // marked changed, and the next call writes it again.
        const DocumentNodePtr &node = nodes.at(i);
        Slot slot;
        slot.present = node != nullptr;
        if (node) {
            slot.ind = node->ind();
            slot.wid = node->wid();
            slot.whole = isKeptWhole(node.get());
        }
        m_primePieces.append(node && !slot.whole ? keptPiece(node) : QString());
        m_primeAnyWhole = m_primeAnyWhole || slot.whole;
        m_primeSlots.push_back(slot);
    }
    if (end < nodes.size())
        return end;
    if (onlyIndentedItems(nodes)) {
        // Written whole at every save (see piecesOf): only the blocks are kept, as prime() does.
        m_primePieces = {};
        m_primeSlots = {};
        dropLeftNodes(nodes);
        return end;
    }
    ++m_calls;
    m_lastNodes = nodes;
    m_lastPieces = std::exchange(m_primePieces, {});
    m_lastSlots = std::exchange(m_primeSlots, {});
    m_lastAnyWhole = m_primeAnyWhole;
    dropLeftNodes(nodes);
    return end;
}

void IncrementalNoteText::prime(const QList<DocumentNodePtr> &nodes)
{
    // The first save then finds every block where it left it, as any later save does.
    if (!onlyIndentedItems(nodes)) {
        (void)takePieces(nodes, true);
        return;
    }
    m_lastWritten = 0;
    for (const DocumentNodePtr &node : nodes) {
        if (node && !isKeptWhole(node.get()))
            (void)keptPiece(node);
    }
    dropLeftNodes(nodes);
}

const QString &IncrementalNoteText::keptPiece(const DocumentNodePtr &node)
{
    const DocumentNode *key = node.get();
    auto it = m_pieces.find(key);
    const bool fresh = it != m_pieces.end() && it->node.lock() == node && it->ind == node->ind()
        && it->wid == node->wid() && node->hasListener(m_key) && !m_dirty->contains(key);
    if (!fresh) {
        QString block;
        nodeToMarkdown(*node, block);
        Piece piece;
        piece.node = node;
        piece.ind = node->ind();
        piece.wid = node->wid();
        piece.text = mergeTouchingRuns(block);
        m_dirty->remove(key);
        if (!node->hasListener(m_key)) {
            std::weak_ptr<QSet<const DocumentNode *>> dirty = m_dirty;
            node->addListener(m_key, [dirty, key] {
                if (const auto set = dirty.lock())
                    set->insert(key);
            });
        }
        it = m_pieces.insert(key, std::move(piece));
        ++m_lastWritten;
    }
    return it->text;
}

void IncrementalNoteText::dropLeftNodes(const QList<DocumentNodePtr> &nodes)
{
    // Blocks of nodes that left the note.
    if (m_pieces.size() > nodes.size() * 2 + 64) {
        QSet<const DocumentNode *> present;
        present.reserve(nodes.size());
        for (const DocumentNodePtr &node : nodes)
            present.insert(node.get());
        for (auto it = m_pieces.begin(); it != m_pieces.end();) {
            if (!present.contains(it.key())) {
                if (const DocumentNodePtr node = it->node.lock())
                    node->removeListener(m_key);
                it = m_pieces.erase(it);
            } else {
                ++it;
            }
        }
    }
}
