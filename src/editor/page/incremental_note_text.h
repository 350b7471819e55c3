#pragma once

#include "document/change_notifier.h"
#include "document/document_node.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

class ListItemNode;

// The note text of a node list (as noteTextOf gives it), kept block by block: each node's text is
// written again only when the node notified a change or its row group or width changed since it
// was last written, so saving a long note after a keystroke writes one block and shares the rest.
//
// piecesOf() gives the blocks' texts (implicitly shared strings, so taking them costs a reference
// count per block); joining them, which costs the note's whole length, can happen on any thread.
//
// A block too long to show (kept whole) is never kept here: it is written from the node's own
// kept text at each call, so the open note does not hold a second copy of it.
//
// A note whose list items all stand indented is written whole (its depths depend on the whole
// note), as is every call with `whole`.
class IncrementalNoteText
{
public:
    IncrementalNoteText();
    ~IncrementalNoteText();
    IncrementalNoteText(const IncrementalNoteText &) = delete;
    IncrementalNoteText &operator=(const IncrementalNoteText &) = delete;

    [[nodiscard]] QString textOf(const QList<DocumentNodePtr> &nodes, bool whole = false);
    // The note text of `nodes` in pieces: join() of them is textOf(nodes, whole).
    [[nodiscard]] QList<QString> piecesOf(const QList<DocumentNodePtr> &nodes, bool whole = false);

    // The pieces one after another (safe on any thread: the pieces are copies).
    [[nodiscard]] static QString join(const QList<QString> &pieces);
    // Whether the joined pieces end in `suffix`, without joining them.
    [[nodiscard]] static bool endsWith(const QList<QString> &pieces, QStringView suffix);
    // The text of each node's block, one per node (empty for a null node and for a block too long
    // to show, which is not kept); none at all when the blocks are not written one by one.
    [[nodiscard]] QList<QString> blockTexts(const QList<DocumentNodePtr> &nodes);
    // Writes and keeps the blocks of `nodes` ahead of the first textOf(), without joining them.
    void prime(const QList<DocumentNodePtr> &nodes);
    // prime() in parts, for a long note: writes and keeps the blocks of nodes [from, from + count)
    // and notes their places; the part that reaches the end leaves the blocks as prime(nodes)
    // would. Parts start at 0 and follow on; any other call meanwhile (a save) took the blocks
    // itself and ends the priming. Returns where it stopped (nodes.size() once ended).
    qsizetype primePart(const QList<DocumentNodePtr> &nodes, qsizetype from, qsizetype count);
    // Forgets every kept block (another note).
    void clear();
    // Blocks written again by the last call (for tests and the benchmark).
    [[nodiscard]] int lastWritten() const { return m_lastWritten; }

private:
    // piecesOf() without the whole note's text when `priming`: only what later calls look up.
    QList<QString> takePieces(const QList<DocumentNodePtr> &nodes, bool priming);
    // Whether the note's list items all stand indented (their depths then depend on the whole
    // note); after the first call, a look at one node while the nodes stay the same.
    bool listItemsAllIndented(const QList<DocumentNodePtr> &nodes);
    // takePieces() for the same nodes as the last call, none of them kept whole.
    QList<QString> updatePiecesInPlace(const QList<DocumentNodePtr> &nodes);
    // The kept text of `node`'s block, written again first when it is stale.
    const QString &keptPiece(const DocumentNodePtr &node);
    // Forgets the blocks of nodes no longer in `nodes` once they pile up.
    void dropLeftNodes(const QList<DocumentNodePtr> &nodes);

    struct Piece
    {
        std::weak_ptr<DocumentNode> node;
        int ind = 0;
        int wid = 1;
        QString text;
    };

    // The last call's nodes and what it gave for each (a null node gave nothing): the next call
    // takes the unchanged runs of nodes at its start and end from here with a pointer comparison
    // per node, and looks up only the nodes between them.
    struct Slot
    {
        int ind = 0;
        int wid = 1;
        bool whole = false; // written from the node's kept text at every call
        bool present = false; // the node was not null
    };
    QList<DocumentNodePtr> m_lastNodes;
    QList<QString> m_lastPieces; // one per node, empty for a null node
    std::vector<Slot> m_lastSlots;
    bool m_lastAnyWhole = false;
    // What listItemsAllIndented() found in m_lastNodes.
    bool m_itemsKnown = false;
    bool m_anyItem = false;
    const ListItemNode *m_topItem = nullptr;

    // primePart(): the places noted so far, and the count of other calls when the priming began.
    QList<QString> m_primePieces;
    std::vector<Slot> m_primeSlots;
    bool m_primeAnyWhole = false;
    quint64 m_primeCalls = 0;
    // Calls that took the blocks (takePieces) or forgot them (clear).
    quint64 m_calls = 0;

    ChangeNotifier::ListenerKey m_key;
    QHash<const DocumentNode *, Piece> m_pieces;
    std::shared_ptr<QSet<const DocumentNode *>> m_dirty;
    int m_lastWritten = 0;
};
