/*
 * Finds the links between notes and builds from them a graph of the notes reachable from a given
 * one. scanNoteLinks() reads candidates on several threads and yields, per note, the targets it
 * points to and the pieces of text that follow a link scheme. RelationGraphBuilder takes such
 * results as input: its constructor turns the tails into an index from an id to the notes linking
 * to it, and build() walks parents, children, outgoing and incoming links depth first. The order
 * of vertexes and edges therefore follows from the order of that walk.
 */
#include "store/note_relations.h"
#include "store/store_support.h"

#include "store/path_guard.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

const QString kScheme = QString::fromUtf16(kNoteLinkScheme);
// Built from kScheme, so it must stay below it: globals in one file are initialized from top to
// bottom.
const QString kOpenScheme = QLatin1Char('(') + kScheme;
constexpr int kUuidLength = 36;

// Targets of "(kavenda://" + one or more characters other than ")" + ")", left to right.
void appendLinksOut(const QString &text, QStringList &out)
{
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = text.indexOf(kOpenScheme, from);
        if (open < 0)
            return;
        const qsizetype innerStart = open + kOpenScheme.size();
        const qsizetype close = text.indexOf(QLatin1Char(')'), innerStart);
        if (close < 0)
            return; // no later "(kavenda://" can be closed either
        // An empty target is no link; the search goes on just past this opening bracket.
        if (close == innerStart) {
            from = open + 1;
            continue;
        }
        QString target = text.mid(innerStart, close - innerStart);
        target.remove(kOpenScheme);
        out.append(target);
        from = close + 1;
    }
}

// Collects up to kTailLength characters after each scheme, whether or not brackets surround it, so
// a tail may run on past the id. Tails are matched by prefix later, which makes the surplus
// harmless.
void appendTails(const QString &text, QStringList &out, QSet<QString> &seen)
{
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(kScheme, from);
        if (at < 0)
            return;
        const QString tail = text.mid(at + kScheme.size(), NoteLinks::kTailLength);
        if (!seen.contains(tail)) {
            seen.insert(tail);
            out.append(tail);
        }
        // Stepping by one character instead of past the tail lets tails overlap, so a second link
        // lying within the first one's tail is still found.
        from = at + 1;
    }
}

// Text handed over in memory wins and the file is not touched. Otherwise the note's file is read,
// and any failure returns the default ScannedNote with no links.
ScannedNote scanOne(const LinkScanCandidate &c, const QString &entityFolder)
{
    ScannedNote out;
    if (c.content) {
        out.readable = true;
        out.links = extractNoteLinks(*c.content, c.mindMapContent, c.flowChartContent);
        return out;
    }
    // The id becomes part of a path, so its shape is checked first; with an empty folder the path
    // would start at the file system root.
    if (entityFolder.isEmpty() || !isUuidShaped(c.id))
        return out;
    const QString path = entityFolder + QLatin1Char('/') + c.id + QStringLiteral(".json");
    const QFileInfo info(path);
    // FIFOs and devices would block or never end; links are followed only inside the folder.
    if (!info.isFile() || (info.isSymLink() && !isSameOrInside(path, entityFolder)))
        return out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    const QByteArray bytes = file.readAll();
    // readAll() can return the bytes read before a failure, so only error() tells a full read from
    // a cut one.
    if (file.error() != QFileDevice::NoError)
        return out;
    // Spares the JSON parse for notes without links. The slashes are left out of the search
    // because JSON may write them escaped, as "kavenda:\/\/".
    if (!bytes.contains("kavenda:")) {
        out.readable = true;
        return out;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return out;
    const QJsonObject obj = doc.object();
    out.readable = true;
    out.links = extractNoteLinks(storedText(obj.value(QLatin1String("content"))),
                                 storedText(obj.value(QLatin1String("mindMapContent"))),
                                 storedText(obj.value(QLatin1String("flowChartContent"))));
    return out;
}

} // namespace

QString noteLinkText(const QString &title, const QString &id)
{
    return QLatin1Char('[') + title + QStringLiteral("](") + kScheme + id + QLatin1Char(')');
}

// Cuts out the first scheme wherever it stands and keeps the text on both sides. A target that is
// only the scheme gives an empty id, not nullopt.
std::optional<QString> noteIdOfLinkTarget(const QString &target)
{
    const qsizetype at = target.indexOf(kScheme);
    if (at < 0)
        return std::nullopt;
    QString id = target;
    id.remove(at, kScheme.size());
    return id;
}

bool NoteLinks::linksTo(const QString &id) const
{
    // Tails are cut at kTailLength, so a longer id could never be a prefix of one.
    if (id.size() > kTailLength)
        return false;
    for (const QString &tail : tails) {
        if (tail.startsWith(id))
            return true;
    }
    return false;
}

NoteLinks extractNoteLinks(const QString &content, const QString &mindMapContent, const QString &flowChartContent)
{
    NoteLinks links;
    // Shared by the three texts, so a tail is listed once per note. linksOut may hold repeats; the
    // graph drops the duplicate edges they would give.
    QSet<QString> seen;
    for (const QString *text : {&content, &mindMapContent, &flowChartContent}) {
        appendLinksOut(*text, links.linksOut);
        appendTails(*text, links.tails, seen);
    }
    return links;
}

// Returns one result per candidate, in the same order. After a cancel the list keeps its full
// length, and candidates not reached hold the same default value as an unreadable note.
QList<ScannedNote> scanNoteLinks(const QList<LinkScanCandidate> &candidates, const QString &entityFolder,
                                 const std::atomic_bool *cancel, int threads)
{
    const qsizetype n = candidates.size();
    // Sized before the threads start and never resized while they run; each index is handed out
    // once, so no two threads write the same element and no lock is needed.
    std::vector<ScannedNote> results(static_cast<size_t>(n));
    std::atomic<qsizetype> next{0};
    auto work = [&] {
        for (;;) {
            if (cancel && cancel->load(std::memory_order_relaxed))
                return;
            const qsizetype i = next.fetch_add(1);
            if (i >= n)
                return;
            results[size_t(i)] = scanOne(candidates.at(i), entityFolder);
        }
    };
    int count = threads > 0 ? threads : QThread::idealThreadCount();
    // At most 8 threads, at most one per note, at least one. With 16 cores and 3 notes: min(16, 8)
    // = 8, bounded to 3, which is two pool threads plus the calling one.
    count = int(qBound<qsizetype>(1, qsizetype(qMin(count, 8)), qMax<qsizetype>(1, n)));
    std::vector<std::thread> pool;
    for (int t = 1; t < count; ++t)
        pool.emplace_back(work);
    work();
    // The workers hold references to locals of this function, so they must end before results is
    // read or the function returns.
    for (std::thread &t : pool)
        t.join();
    QList<ScannedNote> out;
    out.reserve(n);
    for (ScannedNote &s : results)
        out.append(std::move(s));
    return out;
}

// ---- The graph ----

struct RelationGraphBuilder::Frame
{
    // State of one note's visit. stage and next record where searchLink() stopped, so it can
    // resume after a nested visit.
    QString id;
    QString sourceId; // the note this one was reached from; empty for the current note
    // Set only for the parent of the current note; its other children are then tagged as being on
    // the same level.
    bool isParent = false;
    bool root = false;
    int stage = 0;  // 0 read, 1 parent, 2 children, 3 links out, 4 links in, 5 done
    qsizetype next = 0;
    std::optional<RelationEdge> pendingEdge; // added once the nested visit has finished
};

// Returned by searchLink() when a newly added note has to be visited before the present frame goes
// on.
struct RelationGraphBuilder::Addition
{
    Frame visit;
};

RelationGraphBuilder::RelationGraphBuilder(Input input) : m_input(std::move(input))
{
    QHash<QString, int> livePosition;
    livePosition.reserve(m_input.scanned.size());
    for (auto it = m_input.scanned.cbegin(); it != m_input.scanned.cend(); ++it) {
        // -1 means not yet seen in the live list; entries still at -1 afterwards are left out as
        // linkers.
        if (it->readable && !it->links.tails.isEmpty())
            livePosition.insert(it.key(), -1);
    }
    // Only the notes holding links need their place in the live list.
    for (qsizetype i = 0; i < m_input.liveNotes.size() && !livePosition.isEmpty(); ++i) {
        const auto found = livePosition.find(m_input.liveNotes.at(i));
        // Keeps the first position if an id occurs twice in the live list.
        if (found != livePosition.end() && *found < 0)
            *found = int(i);
    }
    QList<QPair<int, QString>> linkers;
    for (auto it = livePosition.cbegin(); it != livePosition.cend(); ++it) {
        if (*it >= 0)
            linkers.append({*it, it.key()});
    }
    // Handling linkers by ascending position keeps every index list in live order and puts repeats
    // of one linker next to each other, so comparing with last() is enough to avoid duplicates.
    std::sort(linkers.begin(), linkers.end());
    for (const auto &[i, id] : std::as_const(linkers)) {
        const auto found = m_input.scanned.constFind(id);
        for (const QString &tail : found->links.tails) {
            // Too short to hold a whole id of this length.
            if (tail.size() < kUuidLength)
                continue;
            QList<int> &list = m_linkersByPrefix[tail.left(kUuidLength)];
            if (list.isEmpty() || list.last() != int(i))
                list.append(int(i));
        }
    }
}

bool RelationGraphBuilder::readable(const QString &id) const
{
    const auto found = m_input.scanned.constFind(id);
    if (found != m_input.scanned.constEnd())
        return found->readable;
    return inMap(id);
}

std::optional<RelationNoteInfo> RelationGraphBuilder::noteOf(const QString &id) const
{
    if (m_input.noteOf)
        return m_input.noteOf(id);
    const auto found = m_input.notes.constFind(id);
    if (found == m_input.notes.constEnd())
        return std::nullopt;
    return *found;
}

// The result is cached in m_linkers, which build() does not clear as it depends on the input
// alone. The reference points into that hash and a later insert can invalidate it, so callers
// should copy the list, as searchLink() does.
const QList<int> &RelationGraphBuilder::linkersOf(const QString &id)
{
    auto known = m_linkers.constFind(id);
    if (known != m_linkers.constEnd())
        return *known;
    QList<int> list;
    if (id.size() == kUuidLength) {
        list = m_linkersByPrefix.value(id);
    } else {
        // Ids of another shape are rare: look at every live note.
        for (qsizetype i = 0; i < m_input.liveNotes.size(); ++i) {
            const auto found = m_input.scanned.constFind(m_input.liveNotes.at(i));
            if (found != m_input.scanned.constEnd() && found->readable && found->links.linksTo(id))
                list.append(int(i));
        }
    }
    return *m_linkers.insert(id, list);
}

// Entering the id in m_vertexIndex also marks the note as visited, which is what ends the walk on
// cycles. A note without info gets an empty title and summary.
void RelationGraphBuilder::addVertex(const QString &id, const QString &tag)
{
    const RelationNoteInfo info = noteOf(id).value_or(RelationNoteInfo{});
    m_vertexIndex.insert(id, int(m_vertexes.size()));
    m_vertexes.append({id, info.title, info.summary, tag});
}

void RelationGraphBuilder::linkEdgeAdd(const QString &srcId, const QString &dstId, const QString &edgeName)
{
    const RelationEdge edge{srcId, dstId, edgeName};
    const QString key = edge.key();
    // Two notes share one edge whatever its direction; the first one added keeps its direction and
    // name.
    if (m_edgeIndex.contains(key) || m_edgeIndex.contains(dstId + QLatin1Char('_') + srcId))
        return;
    m_edgeIndex.insert(key, int(m_edges.size()));
    m_edges.append(edge);
}

// Runs the frame on from its saved stage until a new note turns up, which it returns, or until
// nothing is left, which gives nullopt. A break leaves only the switch, and the loop then enters
// the next stage.
std::optional<RelationGraphBuilder::Addition> RelationGraphBuilder::searchLink(Frame &f)
{
    const RelationEdgeNames &names = m_input.names;
    // Adds `id` as `tag`: a new note is visited (and the edge added after), a known one only gets
    // the edge.
    auto add = [&](const QString &id, const QString &tag, bool isParent,
                   RelationEdge edge) -> std::optional<Addition> {
        if (m_vertexIndex.contains(id)) {
            linkEdgeAdd(edge.srcId, edge.dstId, edge.edgeName);
            return std::nullopt;
        }
        addVertex(id, tag);
        f.pendingEdge = std::move(edge);
        Addition a;
        a.visit.id = id;
        a.visit.sourceId = f.id;
        a.visit.isParent = isParent;
        return a;
    };

    for (;;) {
        switch (f.stage) {
        case 0:
            // An unreadable note is not expanded. If it is the current note the graph stays empty;
            // any other was already added as a vertex by the frame that found it.
            if (!readable(f.id)) {
                f.stage = 5;
                break;
            }
            if (f.root && !m_vertexIndex.contains(f.id))
                addVertex(f.id, RelationTag::current);
            f.stage = m_input.showFather ? 1 : 3;
            break;
        case 1: {
            // Advanced before the parent is added, because the return below leaves the function
            // and the next call must go on with the children.
            f.stage = 2;
            f.next = 0;
            const QString parent = noteOf(f.id).value_or(RelationNoteInfo{}).parent;
            if (!parent.isEmpty() && inMap(parent) && (f.root || parent != f.sourceId)) {
                if (auto a = add(parent, f.root ? RelationTag::parent : RelationTag::indirect, f.root,
                                 {parent, f.id, f.root ? names.parent : names.parentChild}))
                    return a;
            }
            break;
        }
        case 2: {
            const QStringList children = noteOf(f.id).value_or(RelationNoteInfo{}).children;
            while (f.next < children.size()) {
                // next moves on before any return, so a resumed call takes the following child.
                // The list is fetched anew on each call and has to be the same each time for next
                // to stay valid.
                const QString child = children.at(f.next++);
                if (!inMap(child) || (!f.root && child == f.sourceId))
                    continue;
                const QString &tag = f.root       ? RelationTag::children
                                     : f.isParent ? RelationTag::sameLevel
                                                  : RelationTag::indirect;
                if (auto a = add(child, tag, false, {f.id, child, f.root ? names.subNote : names.parentChild}))
                    return a;
            }
            f.stage = 3;
            f.next = 0;
            break;
        }
        case 3: {
            const QStringList targets = m_input.scanned.value(f.id).links.linksOut;
            while (f.next < targets.size()) {
                const QString target = targets.at(f.next++);
                if (!inMap(target) || (!f.root && target == f.sourceId))
                    continue;
                if (auto a = add(target, f.root ? RelationTag::linkTo : RelationTag::indirect, false,
                                 {f.id, target, f.root ? names.linkTo : names.link}))
                    return a;
            }
            f.stage = 4;
            f.next = 0;
            break;
        }
        case 4: {
            const QList<int> linkers = linkersOf(f.id);
            while (f.next < linkers.size()) {
                const QString id = m_input.liveNotes.at(linkers.at(f.next++));
                if (id == f.id || (!f.root && id == f.sourceId))
                    continue;
                if (auto a = add(id, f.root ? RelationTag::linkFrom : RelationTag::indirect, false,
                                 {f.id, id, f.root ? names.linkTo : names.link}))
                    return a;
            }
            f.stage = 5;
            break;
        }
        default:
            return std::nullopt;
        }
    }
}

// Uses its own stack instead of recursion, so a long chain of notes does not exhaust the call
// stack. Example without parents, where A links to B, B to C and C to A: vertexes come as A, B, C,
// and edges as C-A, B-C, A-B. A's later look at its linkers finds C, but that edge already exists.
void RelationGraphBuilder::build(const QString &currentId)
{
    m_vertexes.clear();
    m_edges.clear();
    m_vertexIndex.clear();
    m_edgeIndex.clear();
    if (currentId.isEmpty())
        return;
    std::vector<Frame> stack;
    Frame root;
    root.id = currentId;
    root.root = true;
    stack.push_back(std::move(root));
    while (!stack.empty()) {
        Frame &top = stack.back();
        // Being on top again with a pending edge means the nested visit is over. The exchange
        // clears it so that it is added once.
        if (top.pendingEdge) {
            const RelationEdge edge = *std::exchange(top.pendingEdge, std::nullopt);
            linkEdgeAdd(edge.srcId, edge.dstId, edge.edgeName);
        }
        std::optional<Addition> addition = searchLink(top);
        if (addition)
            stack.push_back(std::move(addition->visit)); // `top` is not used after this
        else
            stack.pop_back();
    }
}
