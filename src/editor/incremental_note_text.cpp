/*
 * Turns a note's nodes into markdown, writing again just the blocks that changed since the last
 * pass. piecesOf walks the nodes in order and takes each text from keptPiece, which answers from a
 * map keyed by node address or writes the block and stores it. A listener on each kept node puts
 * its address into a shared dirty set, and that mark makes the next pass rewrite it. prime fills
 * the same map without returning text, and textOf joins the pieces into one string.
 */
#include "editor/incremental_note_text.h"

#include "document/list_item_node.h"
#include "document/markdown/markdown_reader.h"
#include "document/markdown/markdown_writer.h"
#include "editor/note_content.h"

IncrementalNoteText::IncrementalNoteText()
    : m_key(ChangeNotifier::newListenerKey())
    , m_dirty(std::make_shared<QSet<const DocumentNode *>>())
{
}

IncrementalNoteText::~IncrementalNoteText()
{
    // The nodes are shared and can outlive this object, so its listeners must come off them here.
    clear();
}

void IncrementalNoteText::clear()
{
    for (const Piece &piece : std::as_const(m_pieces)) {
        if (const DocumentNodePtr node = piece.node.lock())
            node->removeListener(m_key);
    }
    m_pieces.clear();
    m_dirty->clear();
}

QString IncrementalNoteText::textOf(const QList<DocumentNodePtr> &nodes, bool whole)
{
    return join(piecesOf(nodes, whole));
}

QString IncrementalNoteText::join(const QList<QString> &pieces)
{
    // A lone piece is returned as it is, sharing its characters instead of copying them.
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
    // For the pieces "ab", "c", "\n" and the suffix "c\n" this takes "\n", then "c", and stops at
    // two characters.
    for (qsizetype i = pieces.size() - 1; i >= 0 && tail.size() < suffix.size(); --i)
        tail.prepend(pieces.at(i));
    return QStringView(tail).endsWith(suffix);
}

QList<QString> IncrementalNoteText::piecesOf(const QList<DocumentNodePtr> &nodes, bool whole)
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
    // Items indented 1 and 2 with none at 0 send the note through noteTextOf as one piece; indents
    // 0 and 1 do not. The kept pieces are dropped, so the next pass by blocks writes them all
    // again.
    if (whole || (anyItem && !topLevelItem)) {
        clear();
        m_lastWritten = int(nodes.size());
        return {noteTextOf(nodes)};
    }

    QList<QString> out;
    out.reserve(nodes.size());
    m_lastWritten = 0;
    for (const DocumentNodePtr &node : nodes) {
        if (!node)
            continue;
        if (isKeptWhole(node.get())) {
            // A block too long to show is written from its kept text at every save and never
            // kept here: a second copy of a huge block would double what the open note holds.
            QString block;
            nodeToMarkdown(*node, block);
            out.append(mergeTouchingRuns(block));
            ++m_lastWritten;
            continue;
        }
        out.append(keptPiece(node));
    }
    dropLeftNodes(nodes);
    return out;
}

void IncrementalNoteText::prime(const QList<DocumentNodePtr> &nodes)
{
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
    // The address alone proves nothing, since a new node can get the address of a freed one; the
    // weak pointer tells them apart. A missing listener means changes may have gone unreported.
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
            // The node stores this callback, so it holds the set weakly and the node by address:
            // owning the node would keep it alive forever.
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

// Sweeps only once the map outgrows the note clearly: with 100 nodes, from 265 entries on.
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
