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
    if (whole || (anyItem && !topLevelItem)) {
        clear();
        m_lastWritten = int(nodes.size());
        QString text = noteTextOf(nodes);
        m_lastSize = text.size();
        return text;
    }

    QString out;
    out.reserve(m_lastSize + 1024);
    m_lastWritten = 0;
    for (const DocumentNodePtr &node : nodes) {
        if (!node)
            continue;
        if (isKeptWhole(node.get())) {
            // A block too long to show is written from its kept text at every save and never
            // kept here: a second copy of a huge block would double what the open note holds.
            QString block;
            nodeToMarkdown(*node, block);
            out += mergeTouchingRuns(block);
            ++m_lastWritten;
            continue;
        }
        out += keptPiece(node);
    }
    dropLeftNodes(nodes);
    m_lastSize = out.size();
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
