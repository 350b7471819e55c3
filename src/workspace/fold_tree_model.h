#pragma once

#include <QAbstractItemModel>
#include <QStringList>
#include <QTimer>
#include <QVarLengthArray>

#include <memory>
#include <utility>
#include <vector>

class Entity;
class FoldMachine;
class NoteMachine;

// The rows of the note tree as an item model, one column:
//
//   "Favorites"
//   "Tags"        children: one row per entry of the tag list
//   "All notes"   children: the root notes, each with its child notes below it
//
// The root notes are the ids of NoteMachine::foldList whose note is in the note map, live and
// without parent; a note's children are the ids of its children list that are in the note map.
// A damaged tree cannot make a row its own descendant (such ids are left out) and lists each id
// once per parent.
//
// Rows are made on demand: a note's children only once the view asks for them, so a tree whose
// notes are collapsed costs its root rows. A long list of rows (thousands of root notes) is made
// in steps: its first kFirstRows rows at once, enough to fill the pane, and the others in slices
// from the event loop, inserted together once all are made (stagedRowsInserted()). Until then the
// list shows only its first rows; a refresh() first makes all rows still waiting. When the store changes, the rows made so far are
// brought up to date with row insertions, removals and moves (never a reset), so the view keeps
// its scroll position and the expanded state of what did not move; titles and flags that changed
// are announced with dataChanged. Whether a row should be expanded is the ExpandedRole (the
// note's expanded flag, the FoldMachine's two flags); the view follows it.
class FoldTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum class Kind { Favorites, Tags, Tag, AllNotes, Note };
    enum Role {
        KindRole = Qt::UserRole + 1, // Kind as int
        IdRole,                      // the note's id, or the tag text
        TitleRole,                   // the note's stored title (may be empty)
        DepthRole,                   // 0 for a root note
        HasChildrenRole,             // the row has rows below it
        ExpandedRole,                // the row should be shown expanded
        SelectedRole,                // current list filter, current tag or current note
        IsSecretRole,
    };

    FoldTreeModel(NoteMachine &notes, FoldMachine &fold, QObject *parent = nullptr);
    ~FoldTreeModel() override;

    [[nodiscard]] QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    [[nodiscard]] QModelIndex parent(const QModelIndex &child) const override;
    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] bool hasChildren(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex &index) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] QModelIndex favoritesIndex() const { return index(0, 0); }
    [[nodiscard]] QModelIndex tagsIndex() const { return index(1, 0); }
    [[nodiscard]] QModelIndex allNotesIndex() const { return index(2, 0); }
    // The row of note `id` reached through rows already made (the first one found), or none.
    [[nodiscard]] QModelIndex findNote(const QString &id) const;
    [[nodiscard]] static Kind kindOf(const QModelIndex &index);
    // Whether the row of `index` (of this model) is open, as the last refresh() or the making of
    // the row found it: what ExpandedRole gives right after a refresh, without working it out again.
    [[nodiscard]] bool expandedAtRefresh(const QModelIndex &index) const;
    // The kind of the row of `index` (of this model), without going through data().
    [[nodiscard]] Kind kindAt(const QModelIndex &index) const;

    // Brings the rows up to date with the store; runs on every notification of the store and the
    // FoldMachine.
    void refresh();
    // Follows note `id`, a child of `parentId` ("" for a root note), taken to the recycle bin with
    // its subtree: its row goes with the rows below it in one removal, and only the rows that
    // could look different after it (the parent's, the current note's, the tags) are looked at,
    // not the whole tree. False, with nothing changed, when the rows are not as that expects (a
    // list still made in slices, a damaged tree): refresh() is then due.
    bool dropSubtree(const QString &id, const QString &parentId);

    // Lists longer than this are made in steps (see above); the first slice of them comes this
    // long after.
    static constexpr int kFirstRows = 200;
    static constexpr int kFirstSliceDelayMs = 16;
    // Whether rows are still waiting to be made in slices.
    [[nodiscard]] bool isStaging() const { return !m_staging.empty(); }
    // Makes and inserts all rows still waiting, at once.
    void finishStaging();

    // More rows than this changed in one refresh: manyRowsChanged() comes before their
    // dataChanged() signals.
    static constexpr int kManyRows = 64;

signals:
    // Many rows (all of the tree expanded or collapsed) are about to be announced as changed, one
    // by one: a view that lays out all rows anyway need not look at each of them.
    void manyRowsChanged();
    // Rows that were waiting (see above) were inserted below `parent`, as rows `first` to `last`.
    void stagedRowsInserted(const QModelIndex &parent, int first, int last);

private:
    struct Node;
    struct Shown;

    [[nodiscard]] Node *nodeOf(const QModelIndex &index) const;
    [[nodiscard]] QModelIndex indexOf(const Node *node) const;
    // The rows a note row should have: ids of its note's children list with their notes.
    using NoteChildren = QVarLengthArray<std::pair<const QString *, const Entity *>, 8>;

    [[nodiscard]] QStringList wantedChildren(const Node *node) const;
    // The rows note row `node` should have, `note` being its note: its children in the note map,
    // each once, without the ids of `node` and the rows above it.
    void noteChildren(const Node *node, const Entity *note, NoteChildren &out) const;
    [[nodiscard]] bool hasWantedChildren(const Node *node) const;
    // The same for a note row whose note is `note`.
    [[nodiscard]] bool hasWantedChildren(const Node *node, const Entity *note) const;
    // The note of `node`, from the row when it looked it up at the note map's generation.
    [[nodiscard]] const Entity *chainNote(const Node *node) const;
    // Whether `id` (of note `note`, in the note map) is that of note row `node` or of a row above.
    [[nodiscard]] bool onChain(const Node *node, const QString &id, const Entity *note) const;
    // The rows of `node` are already wantedChildren(node), checked without building that list.
    // `note` is the row's note (null for other rows and a note that is gone).
    [[nodiscard]] bool childrenAsWanted(const Node *node, const Entity *note) const;
    // The note of a note row (null when gone), looked up again only when the note map changed.
    const Entity *rowNote(Node *node) const;
    // Brings the row's looks up to date; true when they changed.
    bool updateShown(Node *node, const Entity *note) const;
    void populate(Node *node) const;
    [[nodiscard]] std::unique_ptr<Node> makeRow(Node *parent, const QString &id, int row) const;
    // Makes waiting rows for a few milliseconds; runs from the event loop.
    void stageSlice();
    void beginSlices() const;
    void insertStaged(Node *node);
    void syncChildren(Node *node, const QStringList &wanted);
    [[nodiscard]] Shown shownOf(const Node *node) const;
    // The looks of note row `node` whose note is `note` (null when gone).
    [[nodiscard]] Shown noteShown(const Node *node, const Entity *note) const;
    // The row of note `id` among the rows made, or null.
    [[nodiscard]] Node *noteNode(const QString &id) const;
    // Brings the looks of `node` up to date and announces them when they changed.
    void announceShown(Node *node);

    NoteMachine &m_notes;
    FoldMachine &m_fold;
    std::unique_ptr<Node> m_root;
    // The rows whose rows are still waiting, in the order they began, and the timer of the slices.
    mutable std::vector<Node *> m_staging;
    mutable QTimer m_stageTimer;
    // A refresh is running: the rows it makes are made at once.
    bool m_refreshing = false;
};
