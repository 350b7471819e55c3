#include "workspace/fold_tree_model.h"

#include "l10n/s.h"
#include "store/note_machine.h"
#include "workspace/fold_machine.h"

#include <QElapsedTimer>
#include <QHash>
#include <QScopedValueRollback>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <vector>

struct FoldTreeModel::Shown
{
    QString title;
    bool hasChildren = false;
    bool expanded = false;
    bool selected = false;
    bool secret = false;

    bool operator==(const Shown &) const = default;
};

struct FoldTreeModel::Node
{
    Kind kind = Kind::Note;
    QString id;
    Node *parent = nullptr;
    int row = 0;
    int depth = 0;
    std::vector<std::unique_ptr<Node>> children;
    bool populated = false;
    Shown shown;
    // The note of a note row as last looked up, and the note map's generation then.
    const Entity *note = nullptr;
    quint64 noteAt = 0;
    // Rows still to be made in slices: their ids, how many of them are made, and those made but
    // not yet inserted.
    QStringList waiting;
    qsizetype waitingAt = 0;
    std::vector<std::unique_ptr<Node>> staged;
};

namespace {
bool isContainer(FoldTreeModel::Kind kind)
{
    return kind == FoldTreeModel::Kind::Tags || kind == FoldTreeModel::Kind::AllNotes
        || kind == FoldTreeModel::Kind::Note;
}
} // namespace

FoldTreeModel::FoldTreeModel(NoteMachine &notes, FoldMachine &fold, QObject *parent)
    : QAbstractItemModel(parent)
    , m_notes(notes)
    , m_fold(fold)
    , m_root(std::make_unique<Node>())
{
    m_root->populated = true;
    const Kind headers[] = {Kind::Favorites, Kind::Tags, Kind::AllNotes};
    for (int i = 0; i < 3; ++i) {
        auto node = std::make_unique<Node>();
        node->kind = headers[i];
        node->parent = m_root.get();
        node->row = i;
        node->shown = shownOf(node.get());
        m_root->children.push_back(std::move(node));
    }
    connect(&notes, &NoteMachine::changed, this, &FoldTreeModel::refresh);
    connect(&fold, &FoldMachine::changed, this, &FoldTreeModel::refresh);
    m_stageTimer.setSingleShot(true);
    connect(&m_stageTimer, &QTimer::timeout, this, &FoldTreeModel::stageSlice);
}

FoldTreeModel::~FoldTreeModel() = default;

FoldTreeModel::Node *FoldTreeModel::nodeOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : m_root.get();
}

QModelIndex FoldTreeModel::indexOf(const Node *node) const
{
    if (!node || node == m_root.get())
        return {};
    return createIndex(node->row, 0, const_cast<Node *>(node));
}

FoldTreeModel::Kind FoldTreeModel::kindOf(const QModelIndex &index)
{
    // Asked for every row whenever the view measures its rows: read from the row itself.
    if (index.isValid()) {
        if (const auto *model = qobject_cast<const FoldTreeModel *>(index.model()))
            return model->kindAt(index);
    }
    return Kind(index.data(KindRole).toInt());
}

bool FoldTreeModel::expandedAtRefresh(const QModelIndex &index) const
{
    return index.isValid() && nodeOf(index)->shown.expanded;
}

FoldTreeModel::Kind FoldTreeModel::kindAt(const QModelIndex &index) const
{
    return nodeOf(index)->kind;
}

QModelIndex FoldTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0 || (parent.isValid() && parent.model() != this))
        return {};
    Node *node = nodeOf(parent);
    populate(node);
    if (row >= int(node->children.size()))
        return {};
    return createIndex(row, 0, node->children[size_t(row)].get());
}

QModelIndex FoldTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    return indexOf(nodeOf(child)->parent);
}

int FoldTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    Node *node = nodeOf(parent);
    if (node != m_root.get() && !isContainer(node->kind))
        return 0;
    populate(node);
    return int(node->children.size());
}

int FoldTreeModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() && parent.column() != 0 ? 0 : 1;
}

bool FoldTreeModel::hasChildren(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return false;
    const Node *node = nodeOf(parent);
    if (node->populated)
        return !node->children.empty();
    return isContainer(node->kind) && hasWantedChildren(node);
}

Qt::ItemFlags FoldTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled;
    if (!isContainer(nodeOf(index)->kind))
        f |= Qt::ItemNeverHasChildren;
    return f;
}

QHash<int, QByteArray> FoldTreeModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractItemModel::roleNames();
    names.insert(KindRole, "kind");
    names.insert(IdRole, "id");
    names.insert(TitleRole, "title");
    names.insert(DepthRole, "depth");
    names.insert(HasChildrenRole, "hasChildren");
    names.insert(ExpandedRole, "expanded");
    names.insert(SelectedRole, "selected");
    names.insert(IsSecretRole, "isSecret");
    return names;
}

QVariant FoldTreeModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Node *node = nodeOf(index);
    switch (role) {
    case Qt::DisplayRole: {
        const S &s = S::current();
        switch (node->kind) {
        case Kind::Favorites:
            return s.fav();
        case Kind::Tags:
            return s.tag();
        case Kind::AllNotes:
            return s.all();
        case Kind::Tag:
            return node->id;
        case Kind::Note: {
            const QString title = shownOf(node).title;
            return title.isEmpty() ? s.untitled() : title;
        }
        }
        return {};
    }
    case KindRole:
        return int(node->kind);
    case IdRole:
        return node->id;
    case TitleRole:
        return shownOf(node).title;
    case DepthRole:
        return node->depth;
    case HasChildrenRole:
        return hasChildren(index);
    case ExpandedRole:
        return shownOf(node).expanded;
    case SelectedRole:
        return shownOf(node).selected;
    case IsSecretRole:
        return shownOf(node).secret;
    default:
        return {};
    }
}

FoldTreeModel::Shown FoldTreeModel::shownOf(const Node *node) const
{
    Shown s;
    const QString &type = m_notes.curFoldType;
    switch (node->kind) {
    case Kind::Favorites:
        s.selected = type == QLatin1String("FAVOURITE");
        break;
    case Kind::Tags:
        s.selected = type == QLatin1String("TAG");
        s.expanded = m_fold.tagOpen();
        s.hasChildren = hasWantedChildren(node);
        break;
    case Kind::Tag:
        s.selected = type == QLatin1String("TAG") && m_notes.curTag == node->id;
        break;
    case Kind::AllNotes:
        s.selected = type == QLatin1String("ALL");
        s.expanded = m_fold.allOpen();
        s.hasChildren = hasWantedChildren(node);
        break;
    case Kind::Note:
        return noteShown(node, m_notes.entityVos.peek(node->id));
    }
    return s;
}

FoldTreeModel::Shown FoldTreeModel::noteShown(const Node *node, const Entity *note) const
{
    Shown s;
    if (note) {
        s.title = note->title;
        s.secret = note->isSecret;
        s.hasChildren = node->populated ? !node->children.empty() : hasWantedChildren(node, note);
        s.expanded = note->isExpanded;
    }
    s.selected = m_notes.curEntity && m_notes.curEntity->id == node->id;
    return s;
}

const Entity *FoldTreeModel::chainNote(const Node *node) const
{
    return node->noteAt == m_notes.entityVos.generation() ? node->note : m_notes.entityVos.peek(node->id);
}

bool FoldTreeModel::onChain(const Node *node, const QString &id, const Entity *note) const
{
    const quint64 now = m_notes.entityVos.generation();
    for (const Node *n = node; n && n->kind == Kind::Note; n = n->parent) {
        // A row's note looked up at this generation is the note of its id: another note is
        // another id, so most rows are told apart without comparing ids.
        if (n->noteAt == now && n->note != note)
            continue;
        if (n->id == id)
            return true;
    }
    return false;
}

namespace {
// The ids of the notes on the way from `node` up to the root list, `node`'s own included.
template<typename NodeT>
QSet<QString> chainOf(const NodeT *node)
{
    QSet<QString> chain;
    for (const NodeT *n = node; n && n->kind == FoldTreeModel::Kind::Note; n = n->parent)
        chain.insert(n->id);
    return chain;
}
} // namespace

// How it works: an id is one note, so the children's notes tell repeats and rows above apart
// without a set of ids (a row deep down a long chain would fill one with the whole chain); a
// match, found only in a damaged list, sends the list to the exact filter with the set.
void FoldTreeModel::noteChildren(const Node *node, const Entity *note, NoteChildren &out) const
{
    out.clear();
    for (const QString &id : note->children) {
        if (const Entity *child = m_notes.entityVos.peek(id))
            out.append({&id, child});
    }
    if (out.isEmpty())
        return;
    QVarLengthArray<const Entity *, 8> sorted;
    sorted.reserve(out.size());
    for (const auto &child : std::as_const(out))
        sorted.append(child.second);
    std::sort(sorted.begin(), sorted.end(), std::less<const Entity *>());
    bool damaged = std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
    for (const Node *n = node; !damaged && n && n->kind == Kind::Note; n = n->parent) {
        const Entity *above = chainNote(n);
        damaged = above && std::binary_search(sorted.begin(), sorted.end(), above, std::less<const Entity *>());
    }
    if (!damaged)
        return;
    out.clear();
    QSet<QString> seen = chainOf(node);
    for (const QString &id : note->children) {
        if (seen.contains(id))
            continue;
        if (const Entity *child = m_notes.entityVos.peek(id)) {
            seen.insert(id);
            out.append({&id, child});
        }
    }
}

QStringList FoldTreeModel::wantedChildren(const Node *node) const
{
    QStringList ids;
    QSet<QString> seen;
    switch (node->kind) {
    case Kind::Tags:
        for (const QString &tag : m_notes.tagList) {
            if (!seen.contains(tag)) {
                seen.insert(tag);
                ids.append(tag);
            }
        }
        break;
    case Kind::AllNotes: {
        // Repeats are found among the notes (an id is one note), which needs no set of ids: only
        // a root list that holds one is filtered again with the set.
        std::vector<const Entity *> notes;
        notes.reserve(size_t(m_notes.foldList.size()));
        ids.reserve(m_notes.foldList.size());
        for (const QString &id : std::as_const(m_notes.foldList)) {
            const Entity *note = m_notes.entityVos.peek(id);
            if (note && note->status == 0 && note->parent.isEmpty()) {
                notes.push_back(note);
                ids.append(id);
            }
        }
        std::sort(notes.begin(), notes.end(), std::less<const Entity *>());
        if (std::adjacent_find(notes.begin(), notes.end()) == notes.end())
            break;
        const QStringList all = std::exchange(ids, QStringList());
        for (const QString &id : all) {
            if (!seen.contains(id)) {
                seen.insert(id);
                ids.append(id);
            }
        }
        break;
    }
    case Kind::Note: {
        const Entity *note = m_notes.entityVos.peek(node->id);
        if (!note || note->children.isEmpty())
            break;
        NoteChildren children;
        noteChildren(node, note, children);
        ids.reserve(children.size());
        for (const auto &child : children)
            ids.append(*child.first);
        break;
    }
    default:
        break;
    }
    return ids;
}

bool FoldTreeModel::hasWantedChildren(const Node *node) const
{
    switch (node->kind) {
    case Kind::Tags:
        return !m_notes.tagList.isEmpty();
    case Kind::AllNotes:
        for (const QString &id : m_notes.foldList) {
            const Entity *note = m_notes.entityVos.peek(id);
            if (note && note->status == 0 && note->parent.isEmpty())
                return true;
        }
        return false;
    case Kind::Note: {
        const Entity *note = m_notes.entityVos.peek(node->id);
        return note && hasWantedChildren(node, note);
    }
    default:
        return false;
    }
}

bool FoldTreeModel::hasWantedChildren(const Node *node, const Entity *note) const
{
    for (const QString &id : note->children) {
        // Only an id on the way up could be left out.
        const Entity *child = m_notes.entityVos.peek(id);
        if (child && !onChain(node, id, child))
            return true;
    }
    return false;
}

// How it works: the wanted list is the stored list (root list or the note's children) with some
// ids left out (unknown notes, notes in the bin or below another note, ids on the way up, repeats).
// The rows never hold a left-out id, since they were made from such a list; so when the ids the
// filter lets through, taken in order, are the rows' ids, nothing the filter might still leave
// out (a repeat, an id on the way up) can be among them, and the two lists are equal. Any other
// case is answered "no", and the caller builds the list.
const Entity *FoldTreeModel::rowNote(Node *node) const
{
    const quint64 now = m_notes.entityVos.generation();
    if (node->noteAt != now) {
        node->note = m_notes.entityVos.peek(node->id);
        node->noteAt = now;
    }
    return node->note;
}

// How it works: the stored list and the rows are walked side by side. A row's id next in the list
// is checked with the row's own note (no look-up in the note map while the map keeps its notes);
// only an id that is not the next row's is looked up, as it must be one the filter leaves out.
bool FoldTreeModel::childrenAsWanted(const Node *node, const Entity *note) const
{
    const auto &rows = node->children;
    size_t k = 0;
    switch (node->kind) {
    case Kind::AllNotes:
        for (const QString &id : std::as_const(m_notes.foldList)) {
            if (k < rows.size() && rows[k]->id == id) {
                const Entity *root = rowNote(rows[k].get());
                if (!root || root->status != 0 || !root->parent.isEmpty())
                    return false;
                ++k;
                continue;
            }
            const Entity *root = m_notes.entityVos.peek(id);
            if (root && root->status == 0 && root->parent.isEmpty())
                return false;
        }
        return k == rows.size();
    case Kind::Note: {
        if (!note)
            return rows.empty();
        for (const QString &id : note->children) {
            if (k < rows.size() && rows[k]->id == id) {
                if (!rowNote(rows[k].get()))
                    return false;
                ++k;
                continue;
            }
            if (m_notes.entityVos.contains(id))
                return false;
        }
        return k == rows.size();
    }
    default:
        return false;
    }
}

void FoldTreeModel::populate(Node *node) const
{
    if (node->populated)
        return;
    node->populated = true;
    if (!isContainer(node->kind))
        return;
    if (node->kind == Kind::Note) {
        // The rows come with their notes, each looked up once, and nothing is built on the way:
        // opening all of a tree makes thousands of rows at once.
        NoteChildren children;
        if (const Entity *note = chainNote(node))
            noteChildren(node, note, children);
        const quint64 now = m_notes.entityVos.generation();
        node->children.reserve(size_t(children.size()));
        for (qsizetype i = 0; i < children.size(); ++i) {
            auto child = std::make_unique<Node>();
            child->id = *children[i].first;
            child->parent = node;
            child->row = int(i);
            child->depth = node->depth + 1;
            child->note = children[i].second;
            child->noteAt = now;
            child->shown = noteShown(child.get(), child->note);
            node->children.push_back(std::move(child));
        }
        return;
    }
    // The tag rows and the root notes.
    QStringList ids = wantedChildren(node);
    const bool inSteps = !m_refreshing && ids.size() > kFirstRows;
    const int now = inSteps ? kFirstRows : int(ids.size());
    node->children.reserve(size_t(now));
    for (int i = 0; i < now; ++i)
        node->children.push_back(makeRow(node, ids.at(i), i));
    if (!inSteps)
        return;
    node->waiting = std::move(ids);
    node->waitingAt = now;
    m_staging.push_back(node);
    beginSlices();
}

std::unique_ptr<FoldTreeModel::Node> FoldTreeModel::makeRow(Node *parent, const QString &id, int row) const
{
    auto child = std::make_unique<Node>();
    child->kind = parent->kind == Kind::Tags ? Kind::Tag : Kind::Note;
    child->id = id;
    child->parent = parent;
    child->row = row;
    child->depth = parent->kind == Kind::Note ? parent->depth + 1 : 0;
    child->shown = shownOf(child.get());
    return child;
}

// How it works: each slice makes rows for about 4 ms (a frame's time is left for the rest of the
// event loop), the oldest waiting list first; a list whose rows are all made is inserted at the
// start of a slice, since inserting lets the view lay out its rows again.
void FoldTreeModel::stageSlice()
{
    constexpr qint64 kSliceNs = 4'000'000;
    QElapsedTimer clock;
    clock.start();
    while (!m_staging.empty() && clock.nsecsElapsed() < kSliceNs) {
        Node *node = m_staging.front();
        if (node->waitingAt == node->waiting.size()) {
            m_staging.erase(m_staging.begin());
            insertStaged(node);
            continue;
        }
        const int base = int(node->children.size());
        while (node->waitingAt < node->waiting.size()) {
            node->staged.push_back(makeRow(node, node->waiting.at(node->waitingAt), base + int(node->staged.size())));
            ++node->waitingAt;
            if ((node->waitingAt & 63) == 0 && clock.nsecsElapsed() >= kSliceNs)
                break;
        }
    }
    if (!m_staging.empty())
        m_stageTimer.start(0);
}

// The first slice waits a frame: the rows in sight are painted before the others are made.
void FoldTreeModel::beginSlices() const
{
    if (!m_stageTimer.isActive())
        m_stageTimer.start(kFirstSliceDelayMs);
}

void FoldTreeModel::insertStaged(Node *node)
{
    const int first = int(node->children.size());
    std::vector<std::unique_ptr<Node>> rows = std::exchange(node->staged, {});
    node->waiting = QStringList();
    node->waitingAt = 0;
    if (rows.empty())
        return;
    const int last = first + int(rows.size()) - 1;
    const QModelIndex parentIndex = indexOf(node);
    beginInsertRows(parentIndex, first, last);
    node->children.insert(node->children.end(), std::make_move_iterator(rows.begin()),
                          std::make_move_iterator(rows.end()));
    endInsertRows();
    emit stagedRowsInserted(parentIndex, first, last);
}

void FoldTreeModel::finishStaging()
{
    m_stageTimer.stop();
    while (!m_staging.empty()) {
        Node *node = m_staging.front();
        m_staging.erase(m_staging.begin());
        const int base = int(node->children.size());
        for (; node->waitingAt < node->waiting.size(); ++node->waitingAt)
            node->staged.push_back(makeRow(node, node->waiting.at(node->waitingAt), base + int(node->staged.size())));
        insertStaged(node);
    }
}

QModelIndex FoldTreeModel::findNote(const QString &id) const
{
    return indexOf(noteNode(id));
}

FoldTreeModel::Node *FoldTreeModel::noteNode(const QString &id) const
{
    std::vector<const Node *> queue{m_root.get()};
    for (size_t i = 0; i < queue.size(); ++i) {
        for (const auto &child : queue[i]->children) {
            if (child->kind == Kind::Note && child->id == id)
                return child.get();
            if (child->populated)
                queue.push_back(child.get());
        }
    }
    return nullptr;
}

void FoldTreeModel::announceShown(Node *node)
{
    if (node && updateShown(node, node->kind == Kind::Note ? rowNote(node) : nullptr)) {
        const QModelIndex at = indexOf(node);
        emit dataChanged(at, at);
    }
}

// How it works: in a sound tree a note has one row, below its parent's row (or "All notes"), so
// the subtree is that one row with everything below it. The row is found among its siblings only;
// the parent row may lose its arrow, the current note may have moved to a note outside the
// subtree, and tags carried only by the subtree's notes leave the tag list. Every other row shows
// a note the delete did not change.
bool FoldTreeModel::dropSubtree(const QString &id, const QString &parentId)
{
    if (!m_staging.empty())
        return false;
    Node *parent = parentId.isEmpty() ? m_root->children[2].get() : noteNode(parentId);
    if (parent && parent->populated) {
        const auto &rows = parent->children;
        const auto isGone = [&id](const std::unique_ptr<Node> &row) { return row->id == id; };
        const auto found = std::find_if(rows.begin(), rows.end(), isGone);
        // A note listed twice, or a row whose note is still live, is a tree refresh() mends.
        if (found == rows.end() || std::find_if(found + 1, rows.end(), isGone) != rows.end())
            return false;
        if (const Entity *note = m_notes.entityVos.peek(id); note && note->status == 0)
            return false;
        const int row = int(found - rows.begin());
        beginRemoveRows(indexOf(parent), row, row);
        parent->children.erase(parent->children.begin() + row);
        for (size_t i = size_t(row); i < parent->children.size(); ++i)
            parent->children[i]->row = int(i);
        endRemoveRows();
    }
    announceShown(parent);
    Node *tags = m_root->children[1].get();
    if (tags->populated)
        syncChildren(tags, wantedChildren(tags));
    announceShown(tags);
    announceShown(m_root->children[2].get());
    if (m_notes.curEntity)
        announceShown(noteNode(m_notes.curEntity->id));
    return true;
}

// How it works: the rows of `node` become `wanted` in three passes, each announced to the views:
// rows whose id is no longer wanted are removed (runs of neighbours at once); the rows left are
// put into the wanted order with row moves, so that they keep their own rows below them; then the
// new ids are inserted (runs at once), as rows not yet made. When many rows would have to move
// (a new sort order of a long root list), the rows are replaced instead, which is cheaper than
// moving them one by one.
void FoldTreeModel::syncChildren(Node *node, const QStringList &wanted)
{
    auto idsOf = [node] {
        QStringList ids;
        ids.reserve(qsizetype(node->children.size()));
        for (const auto &child : node->children)
            ids.append(child->id);
        return ids;
    };
    auto renumber = [node] {
        for (size_t i = 0; i < node->children.size(); ++i)
            node->children[i]->row = int(i);
    };
    QStringList current = idsOf();
    if (current == wanted)
        return;
    const QModelIndex parentIndex = indexOf(node);

    // A note dropped at another place among the same rows (the rows between turned by one place):
    // one move, found with a walk from both ends.
    if (current.size() == wanted.size()) {
        qsizetype first = 0;
        qsizetype last = current.size() - 1;
        while (first < last && current.at(first) == wanted.at(first))
            ++first;
        while (last > first && current.at(last) == wanted.at(last))
            --last;
        const auto sameRun = [&current, &wanted](qsizetype from, qsizetype to, qsizetype count) {
            for (qsizetype i = 0; i < count; ++i) {
                if (current.at(from + i) != wanted.at(to + i))
                    return false;
            }
            return true;
        };
        int from = -1;
        int to = -1;
        if (first < last && current.at(last) == wanted.at(first) && sameRun(first, first + 1, last - first)) {
            from = int(last); // up to `first`
            to = int(first);
        } else if (first < last && current.at(first) == wanted.at(last) && sameRun(first + 1, first, last - first)) {
            from = int(first); // down to `last`
            to = int(last) + 1;
        }
        if (from >= 0) {
            beginMoveRows(parentIndex, from, from, parentIndex, to);
            std::unique_ptr<Node> moving = std::move(node->children[size_t(from)]);
            node->children.erase(node->children.begin() + from);
            node->children.insert(node->children.begin() + (to > from ? to - 1 : to), std::move(moving));
            for (qsizetype i = first; i <= last; ++i)
                node->children[size_t(i)]->row = int(i);
            endMoveRows();
            return;
        }
    }
    // Each wanted id's row (ids are unique among siblings).
    QHash<QString, int> wantedRow;
    wantedRow.reserve(wanted.size());
    for (int i = 0; i < int(wanted.size()); ++i)
        wantedRow.insert(wanted.at(i), i);

    // 1. Removals, from the end, in runs.
    for (int i = int(current.size()) - 1; i >= 0;) {
        if (wantedRow.contains(current.at(i))) {
            --i;
            continue;
        }
        int first = i;
        while (first > 0 && !wantedRow.contains(current.at(first - 1)))
            --first;
        beginRemoveRows(parentIndex, first, i);
        node->children.erase(node->children.begin() + first, node->children.begin() + i + 1);
        renumber();
        endRemoveRows();
        i = first - 1;
    }
    current = idsOf();

    // 2. The order of the rows left. When every wanted row is there, the wanted order is theirs.
    const bool allThere = current.size() == wanted.size();
    QStringList target;
    QHash<QString, int> keptRow;
    if (allThere) {
        target = wanted;
    } else {
        const QSet<QString> kept(current.cbegin(), current.cend());
        target.reserve(current.size());
        for (const QString &id : wanted) {
            if (kept.contains(id))
                target.append(id);
        }
    }
    if (current != target) {
        // The rows that keep their place are the longest run of rows already in the wanted order
        // (not necessarily next to each other); only the others move, each next to the row it
        // follows. A row dropped at the top of a long list is one move, not a new list.
        const qsizetype n = target.size();
        if (!allThere) {
            keptRow.reserve(n);
            for (int i = 0; i < int(n); ++i)
                keptRow.insert(target.at(i), i);
        }
        const QHash<QString, int> &targetRow = allThere ? wantedRow : keptRow;
        std::vector<int> tails;        // the smallest last target row of a run of each length
        std::vector<int> tailAt;       // where in `current` that run ends
        std::vector<int> before(size_t(n), -1); // the row before it in its run
        for (int i = 0; i < int(n); ++i) {
            const int row = targetRow.value(current.at(i));
            const auto it = std::lower_bound(tails.begin(), tails.end(), row);
            const size_t length = size_t(it - tails.begin());
            if (it == tails.end()) {
                tails.push_back(row);
                tailAt.push_back(i);
            } else {
                *it = row;
                tailAt[length] = i;
            }
            before[size_t(i)] = length > 0 ? tailAt[length - 1] : -1;
        }
        std::vector<char> stays(size_t(n), 0); // by target row
        for (int i = tailAt.empty() ? -1 : tailAt.back(); i >= 0; i = before[size_t(i)])
            stays[size_t(targetRow.value(current.at(i)))] = 1;
        constexpr qsizetype kMaxMoves = 16;
        if (n - qsizetype(tails.size()) > kMaxMoves) {
            beginRemoveRows(parentIndex, 0, int(node->children.size()) - 1);
            node->children.clear();
            endRemoveRows();
        } else {
            auto rowOf = [node](const QString &id) {
                for (size_t r = 0; r < node->children.size(); ++r) {
                    if (node->children[r]->id == id)
                        return int(r);
                }
                return -1;
            };
            for (int i = 0; i < int(n); ++i) {
                if (stays[size_t(i)])
                    continue;
                const int from = rowOf(target.at(i));
                const int to = i == 0 ? 0 : rowOf(target.at(i - 1)) + 1;
                if (from < 0 || to == from || to == from + 1)
                    continue;
                beginMoveRows(parentIndex, from, from, parentIndex, to);
                std::unique_ptr<Node> moving = std::move(node->children[size_t(from)]);
                node->children.erase(node->children.begin() + from);
                node->children.insert(node->children.begin() + (to > from ? to - 1 : to), std::move(moving));
                renumber();
                endMoveRows();
            }
            if (idsOf() != target) { // cannot happen; a new list is always right
                beginRemoveRows(parentIndex, 0, int(node->children.size()) - 1);
                node->children.clear();
                endRemoveRows();
            }
        }
    }
    current = idsOf();

    // 3. Insertions, in runs.
    if (current.size() == wanted.size())
        return;
    const QSet<QString> present(current.cbegin(), current.cend());
    const Kind childKind = node->kind == Kind::Tags ? Kind::Tag : Kind::Note;
    const int depth = node->kind == Kind::Note ? node->depth + 1 : 0;
    for (int i = 0; i < wanted.size();) {
        if (present.contains(wanted.at(i))) {
            ++i;
            continue;
        }
        int last = i;
        while (last + 1 < wanted.size() && !present.contains(wanted.at(last + 1)))
            ++last;
        beginInsertRows(parentIndex, i, last);
        std::vector<std::unique_ptr<Node>> made;
        for (int k = i; k <= last; ++k) {
            auto child = std::make_unique<Node>();
            child->kind = childKind;
            child->id = wanted.at(k);
            child->parent = node;
            child->depth = depth;
            made.push_back(std::move(child));
        }
        node->children.insert(node->children.begin() + i, std::make_move_iterator(made.begin()),
                              std::make_move_iterator(made.end()));
        renumber();
        for (int k = i; k <= last; ++k)
            node->children[size_t(k)]->shown = shownOf(node->children[size_t(k)].get());
        endInsertRows();
        i = last + 1;
    }
}

bool FoldTreeModel::updateShown(Node *node, const Entity *note) const
{
    if (node->kind != Kind::Note) {
        const Shown shown = shownOf(node);
        if (shown == node->shown)
            return false;
        node->shown = shown;
        return true;
    }
    // A note row, compared in place: a walk over thousands of rows copies no titles.
    Shown &s = node->shown;
    const bool hasChildren = note && (node->populated ? !node->children.empty() : hasWantedChildren(node, note));
    const bool selected = m_notes.curEntity && m_notes.curEntity->id == node->id;
    bool changed = false;
    const auto set = [&changed](auto &field, const auto &value) {
        if (field != value) {
            field = value;
            changed = true;
        }
    };
    if (note) {
        set(s.title, note->title);
        set(s.secret, note->isSecret);
        set(s.expanded, note->isExpanded);
    } else {
        set(s.title, QString());
        set(s.secret, false);
        set(s.expanded, false);
    }
    set(s.hasChildren, hasChildren);
    set(s.selected, selected);
    return changed;
}

// How it works: the rows are looked at breadth first, each after its own rows were brought up to
// date, so that its flags (has it rows below it?) are final when compared. The rows whose looks
// changed are announced in runs of neighbours (siblings follow each other breadth first), one
// signal per run: opening all of a long tree is a handful of signals, not one per row.
void FoldTreeModel::refresh()
{
    const QScopedValueRollback<bool> refreshing(m_refreshing, true);
    // A list still made in slices goes on in slices while the store wants the same list (the
    // store tells of changes often while it loads, and making the rest of a list of thousands at
    // once holds the window); its rows made but not yet shown are made again, with the notes as
    // they are now. A list that changed is made at once, so that the rows are those of one list.
    std::vector<Node *> staging = std::exchange(m_staging, {});
    for (Node *node : staging) {
        if (wantedChildren(node) == node->waiting) {
            node->staged.clear();
            node->waitingAt = int(node->children.size());
            m_staging.push_back(node);
            continue;
        }
        const int base = int(node->children.size());
        for (; node->waitingAt < node->waiting.size(); ++node->waitingAt)
            node->staged.push_back(makeRow(node, node->waiting.at(node->waitingAt), base + int(node->staged.size())));
        insertStaged(node);
    }
    if (m_staging.empty())
        m_stageTimer.stop();
    else
        beginSlices();
    std::vector<Node *> queue;
    queue.reserve(64);
    for (const auto &header : m_root->children)
        queue.push_back(header.get());
    std::vector<std::pair<const Node *, const Node *>> runs; // first and last row of each run
    qsizetype changedRows = 0;
    for (size_t at = 0; at < queue.size(); ++at) {
        Node *node = queue[at];
        const bool isNote = node->kind == Kind::Note;
        const bool stillStaged = std::find(m_staging.begin(), m_staging.end(), node) != m_staging.end();
        if (node->populated && isContainer(node->kind) && !stillStaged
            && !childrenAsWanted(node, isNote ? rowNote(node) : nullptr)) {
            QStringList wanted = wantedChildren(node);
            if (node->children.empty() && wanted.size() > kFirstRows) {
                // A long list where there were no rows (the store has just loaded): made in steps.
                syncChildren(node, wanted.first(kFirstRows));
                node->waiting = std::move(wanted);
                node->waitingAt = kFirstRows;
                m_staging.push_back(node);
                beginSlices();
            } else {
                syncChildren(node, wanted);
            }
        }
        if (updateShown(node, isNote ? rowNote(node) : nullptr)) {
            ++changedRows;
            if (!runs.empty() && runs.back().second->parent == node->parent
                && runs.back().second->row + 1 == node->row)
                runs.back().second = node;
            else
                runs.emplace_back(node, node);
        }
        for (const auto &child : node->children)
            queue.push_back(child.get());
    }
    if (changedRows > kManyRows)
        emit manyRowsChanged();
    // A changed row stays in the tree: only its parent's rows could have dropped it, and they were
    // brought up to date before it was looked at.
    for (const auto &[first, last] : runs)
        emit dataChanged(indexOf(first), indexOf(last));
}

#include "moc_fold_tree_model.cpp"
