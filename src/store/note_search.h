#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <memory>
#include <optional>

class SearchTextMatcher;

// How far the fields of a note's index entry decide a search.
enum class IndexMatch {
    Match,       // a tag equals the query, or the title or summary holds it
    NoMatch,     // a tag search that no tag matched
    NeedContent, // the text and diagram layers must be looked at
};

// Matching rules of the note search. `lowerQuery` is the query already
// lower-cased. A tag matches only as a whole (ignoring case); title and
// summary match as substrings of their lower-cased text.
[[nodiscard]] IndexMatch matchIndexFields(const QStringList &tags, const QString &title,
                                          const QString &summary, const QString &lowerQuery,
                                          bool isTag);
[[nodiscard]] IndexMatch matchIndexFields(const QStringList &tags, const QString &title,
                                          const QString &summary, const SearchTextMatcher &matcher,
                                          bool isTag);

// The stored text, mind-map and flowchart data as they are (Markdown markup
// and diagram JSON keys included) hold the query, ignoring case.
[[nodiscard]] bool matchContentFields(const QString &content, const QString &mindMapContent,
                                      const QString &flowChartContent, const QString &lowerQuery);
[[nodiscard]] bool matchContentFields(const QString &content, const QString &mindMapContent,
                                      const QString &flowChartContent, const SearchTextMatcher &matcher);

// What testing one note file found.
enum class NoteFileMatch {
    Match,
    NoMatch,
    Unreadable, // missing, not a regular file, a link leading out of its folder, or a read error
    Malformed,  // not a JSON object
};

// How a note file is read: in windows of `windowBytes`, and parsed whole only when it is no
// larger than one window (bigger files are scanned piece by piece). Tests make them small.
struct NoteFileLimits
{
    qsizetype windowBytes = qsizetype(512) * 1024;
};

// Reads the note file at `path` and tests its "content", "mindMapContent" and
// "flowChartContent". Most files are ruled out from their raw bytes without parsing; a file
// that may match is parsed (or, when big, scanned piece by piece). A file is never held whole
// in memory when it is larger than one window. Malformed files are reported as such only when
// they had to be parsed. Safe to call from any thread: it touches nothing but the file.
[[nodiscard]] NoteFileMatch matchNoteFile(const QString &path, const QString &lowerQuery,
                                          const NoteFileLimits &limits = {});
// matchNoteFile() == Match.
[[nodiscard]] bool noteFileContentMatches(const QString &path, const QString &lowerQuery);

// Tests every file of `paths` with `noteFileContentMatches`, spread over up
// to `threads` threads (0: the ideal thread count, at most 8). Returns one flag per path.
// With `confineTo` set, a file that resolves (through links) to a place outside
// that folder is not read. When `cancel` becomes true the scan stops early and
// the flags of the unread files stay false.
[[nodiscard]] QList<bool> scanNoteFiles(const QStringList &paths, const QString &lowerQuery,
                                        const std::atomic_bool *cancel = nullptr, int threads = 0,
                                        const QString &confineTo = QString());

// What a search needs of one note, copied from the note map so that the
// matching can run on another thread. A loaded note carries its text and
// diagram data; an unloaded one is read from <entityFolder>/<id>.json.
struct SearchCandidate
{
    QString id;
    QStringList tags;
    QString title;
    QString summary;
    std::optional<QString> content; // none: read the note file
    QString mindMapContent;
    QString flowChartContent;
};

// What identifies one state of a file: a file rewritten through a temporary file gets a new
// identity, one changed in place a new time or size.
struct NoteFileStamp
{
    qint64 size = -1;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    quint64 inode = 0;
    quint64 device = 0;
    friend bool operator==(const NoteFileStamp &, const NoteFileStamp &) = default;
};

// What a finished search learnt about the note files: those whose text and diagram data did not
// hold its query, each with the stamp it had when it was read. A later query that contains this
// one (after lower-casing) is not in them either, so a search for it does not read them again
// while they are unchanged: typing a word letter by letter reads fewer files at each letter.
struct SearchMemory
{
    QString lowerQuery;
    QString entityFolder;
    QHash<QString, NoteFileStamp> ruledOut; // note id → the file as it was read
};

// What a note file's text and diagram data hold, in short, taken from their lower-cased form: the
// ASCII units exactly, the other units and each two units that follow each other within one text
// hashed into bit sets (a bit that is clear proves the unit or the pair absent). A one-letter ASCII
// query is decided by it; any query holding a unit or a pair that is absent is ruled out by it;
// the rest still reads the file.
struct NoteContentSummary
{
    NoteFileStamp stamp;            // the file as it was read
    bool usable = false;            // false: the file cannot be summarised (not a JSON object, a lone surrogate)
    std::array<quint64, 2> ascii{}; // bit u: the ASCII unit u occurs
    std::array<quint64, 16> others{};
    std::array<quint64, 32> pairs{};
};

// What a summary tells about a lower-cased query.
enum class SummaryAnswer { Match, NoMatch, ReadFile };
[[nodiscard]] SummaryAnswer answerFromSummary(const NoteContentSummary &summary, const QString &lowerQuery);

// The summary of a note file's bytes (its stamp left empty); not usable when the bytes are not a
// JSON object or a text holds a lone surrogate.
[[nodiscard]] NoteContentSummary summarizeNoteBytes(const QByteArray &bytes);

// The summaries of the note files of one folder, by note id.
struct NoteContentIndex
{
    QString entityFolder;
    QHash<QString, NoteContentSummary> notes;
};

struct ContentIndexOptions
{
    QString entityFolder;
    int threads = 2;
    // Bigger files are not summarised (a search reads them): a note holding a big diagram is not
    // parsed whole behind the opening of the window.
    qint64 maxFileBytes = qint64(1) << 20;
    bool lowPriority = true;                // the workers run at a lower priority than the UI
};

// The index of the notes `ids` (UUID-shaped ones) in `options.entityFolder`: a note whose file is
// unchanged since `old` summarised it keeps its summary, the others are read again; notes not in
// `ids` are dropped. A cancelled refresh returns what it has so far.
[[nodiscard]] std::shared_ptr<NoteContentIndex> refreshContentIndex(const QStringList &ids,
                                                                    const std::shared_ptr<const NoteContentIndex> &old,
                                                                    const ContentIndexOptions &options,
                                                                    const std::atomic_bool *cancel = nullptr);

// Where and how to search.
struct SearchOptions
{
    QString lowerQuery;
    bool isTag = false;
    QString entityFolder; // the note files; unloaded notes are not read without it
    int threads = 0;      // 0: the ideal thread count, at most 8
    NoteFileLimits limits;
    // A finished earlier search; used when this query contains its query.
    std::shared_ptr<const SearchMemory> previous;
    // Summaries of the note files; a file is read only when its current summary cannot decide.
    std::shared_ptr<const NoteContentIndex> index;
};

// The result of matchCandidates().
struct SearchOutcome
{
    QList<bool> matched; // one flag per candidate
    int skippedFiles = 0; // note files that could not be read or were malformed
    int filesRead = 0;    // note files opened (the rest were decided without them)
    int indexMisses = 0;  // note files the index had no current summary of
    std::shared_ptr<SearchMemory> memory; // what this search learnt; none for a tag search
};

// Applies the search rules to every candidate, in parallel, reading the note
// files of the unloaded ones (UUID-shaped ids only, confined to the folder).
// A file that cannot be read or parsed does not match and is counted. A
// cancelled search leaves the rest false.
[[nodiscard]] SearchOutcome matchCandidates(const QList<SearchCandidate> &candidates,
                                            const SearchOptions &options,
                                            const std::atomic_bool *cancel = nullptr);
