#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

// Note links and the relation graph of one note.
//
// A note link is a Markdown link whose target is "kavenda://" followed by the note's id, written
// "[" + title + "](kavenda://" + id + ")". The relation graph of a note holds the notes it stands
// in relation to: its parent, children and siblings (while tree relations are shown), the notes it
// links to, the notes that link to it, and every note reached through those.

inline constexpr char16_t kNoteLinkScheme[] = u"kavenda://";

// The written form of a link to note `id` titled `title` (title unchanged, also when empty).
[[nodiscard]] QString noteLinkText(const QString &title, const QString &id);
// The note id of a link target that is a note link (holds "kavenda://"): the target with its
// first "kavenda://" removed. None for any other target.
[[nodiscard]] std::optional<QString> noteIdOfLinkTarget(const QString &target);

// The relation kinds, as the graph's tags.
namespace RelationTag {
inline const QString current = QStringLiteral("tag0");
inline const QString parent = QStringLiteral("tag1");
inline const QString children = QStringLiteral("tag2");
inline const QString linkTo = QStringLiteral("tag3");
inline const QString linkFrom = QStringLiteral("tag4");
inline const QString indirect = QStringLiteral("tag5");
inline const QString sameLevel = QStringLiteral("tag6");
} // namespace RelationTag

struct RelationVertex
{
    QString id;
    QString title;
    QString summary;
    QString tag;
    // The vertex fill's colours: the tag twice, so the blend is one solid colour.
    [[nodiscard]] QStringList tags() const { return {tag, tag}; }
    bool operator==(const RelationVertex &) const = default;
};

struct RelationEdge
{
    QString srcId;
    QString dstId;
    QString edgeName;
    // Its key in the edge map: srcId + "_" + dstId.
    [[nodiscard]] QString key() const { return srcId + QLatin1Char('_') + dstId; }
    bool operator==(const RelationEdge &) const = default;
};

// The localised edge labels, read when the graph is built.
struct RelationEdgeNames
{
    QString parent = QStringLiteral("Parent notes");          // the current note's parent
    QString subNote = QStringLiteral("Sub note");             // the current note's children
    QString parentChild = QStringLiteral("Parent and child"); // further out
    QString linkTo = QStringLiteral("Link to");               // links of the current note
    QString link = QStringLiteral("Link");                    // further out
};

// What the links of one note's text, mind-map and flowchart data say.
struct NoteLinks
{
    // Targets of the links written "(kavenda://" + target + ")", left to right, text first, then
    // the mind map, then the flowchart; each target with every "(kavenda://" in it removed.
    QStringList linksOut;
    // The characters that follow each "kavenda://" (any form, parentheses or not), at most
    // kTailLength of them, without repeats: a note links in to note X when one of them starts
    // with X's id.
    QStringList tails;
    static constexpr int kTailLength = 64;

    [[nodiscard]] bool linksTo(const QString &id) const;
    bool operator==(const NoteLinks &) const = default;
};

// Finds the links of one note. Safe on any thread.
[[nodiscard]] NoteLinks extractNoteLinks(const QString &content, const QString &mindMapContent,
                                         const QString &flowChartContent);

// What the link scan knows of one note: whether it could be read, and its links.
struct ScannedNote
{
    bool readable = false;
    NoteLinks links;
};

// One note to scan: a loaded note carries its texts; an unloaded one is read from
// <entityFolder>/<id>.json.
struct LinkScanCandidate
{
    QString id;
    std::optional<QString> content;
    QString mindMapContent;
    QString flowChartContent;
};

// Scans the notes for links, spread over up to `threads` threads (0: the ideal count, at most 8).
// A note file is read whole once; only a file whose bytes hold "kavenda:" is parsed. A file that
// cannot be read, is not UUID-named, or (when parsed) is not a JSON object, is not readable.
// A cancelled scan leaves the rest unreadable. Safe to call from any thread.
[[nodiscard]] QList<ScannedNote> scanNoteLinks(const QList<LinkScanCandidate> &candidates,
                                               const QString &entityFolder,
                                               const std::atomic_bool *cancel = nullptr, int threads = 0);

// What the graph builder reads of one note of the note map.
struct RelationNoteInfo
{
    QString title;
    QString summary;
    QString parent;
    QStringList children;
};

// Builds the relation graph of one note from a snapshot of the note map and the link scan.
//
// How it works: the visit of a note (searchLink) reads the note, adds its parent and children
// (tree relations), the targets of its links (isLinkTo) and the live notes linking to it; each
// note is visited once, when it is first added, and an addition waits for the nested visit, so
// the traversal is depth-first. The nesting is kept on an explicit stack: a chain of thousands of
// linked notes cannot overflow the call stack.
class RelationGraphBuilder
{
public:
    struct Input
    {
        // The note map: `noteOf` when set (looked up only for the notes the visit meets), else
        // `notes`.
        std::function<std::optional<RelationNoteInfo>(const QString &id)> noteOf;
        QHash<QString, RelationNoteInfo> notes;
        QStringList liveNotes; // the live notes, in the order of their list
        // What the scan found; a note of the map that is not here is readable and has no links.
        QHash<QString, ScannedNote> scanned;
        bool showFather = true;
        RelationEdgeNames names;
    };

    explicit RelationGraphBuilder(Input input);

    // Builds the graph of `currentId` (nothing when it cannot be read).
    void build(const QString &currentId);

    // Adds the edge unless "src_dst" or "dst_src" is already there.
    void linkEdgeAdd(const QString &srcId, const QString &dstId, const QString &edgeName);

    [[nodiscard]] const QList<RelationVertex> &vertexes() const { return m_vertexes; }
    [[nodiscard]] const QList<RelationEdge> &edges() const { return m_edges; }

private:
    struct Frame;
    struct Addition;
    // Moves a visit on to its next addition of a note not yet in the graph, or none at its end.
    std::optional<Addition> searchLink(Frame &frame);
    [[nodiscard]] bool readable(const QString &id) const;
    [[nodiscard]] std::optional<RelationNoteInfo> noteOf(const QString &id) const;
    [[nodiscard]] bool inMap(const QString &id) const { return noteOf(id).has_value(); }
    [[nodiscard]] const QList<int> &linkersOf(const QString &id);
    void addVertex(const QString &id, const QString &tag);

    Input m_input;
    QList<RelationVertex> m_vertexes;
    QList<RelationEdge> m_edges;
    QHash<QString, int> m_vertexIndex;
    QHash<QString, int> m_edgeIndex;
    // Live notes by the first 36 characters after each of their "kavenda://" (positions in
    // liveNotes, ascending), and the lists asked for so far.
    QHash<QString, QList<int>> m_linkersByPrefix;
    QHash<QString, QList<int>> m_linkers;
};
