#include "store/note_search.h"
#include "store/store_support.h"

#include "store/note_byte_filter.h"
#include "store/note_file_scanner.h"
#include "store/path_guard.h"
#include "store/search_text_matcher.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kMaxThreads = 8; // the disk and the memory bound are reached well before

} // namespace

IndexMatch matchIndexFields(const QStringList &tags, const QString &title, const QString &summary,
                            const SearchTextMatcher &matcher, bool isTag)
{
    for (const QString &tag : tags) {
        if (tag.toLower() == matcher.query())
            return IndexMatch::Match;
    }
    if (isTag)
        return IndexMatch::NoMatch;
    if (matcher.matches(title) || matcher.matches(summary))
        return IndexMatch::Match;
    return IndexMatch::NeedContent;
}

IndexMatch matchIndexFields(const QStringList &tags, const QString &title, const QString &summary,
                            const QString &lowerQuery, bool isTag)
{
    return matchIndexFields(tags, title, summary, SearchTextMatcher(lowerQuery), isTag);
}

bool matchContentFields(const QString &content, const QString &mindMapContent,
                        const QString &flowChartContent, const SearchTextMatcher &matcher)
{
    return matcher.matches(content) || matcher.matches(mindMapContent) || matcher.matches(flowChartContent);
}

bool matchContentFields(const QString &content, const QString &mindMapContent,
                        const QString &flowChartContent, const QString &lowerQuery)
{
    return matchContentFields(content, mindMapContent, flowChartContent, SearchTextMatcher(lowerQuery));
}

namespace {

// The one place where the search parses a note file's JSON. None when the bytes are not a JSON
// object.
std::optional<QJsonObject> parseNoteFile(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

// Reads up to `size` bytes; fewer only at the end of the file. -1 on a read error. With
// `knownSize` >= 0, a short read that brings the count to it is taken as the end, which saves
// asking again (the file was that long when it was opened).
qsizetype readFull(int fd, char *data, qsizetype size, qsizetype knownSize = -1)
{
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, data + done, size_t(size - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += n;
        if (knownSize >= 0 && done >= knownSize && done < size)
            break;
    }
    return done;
}

NoteFileStamp stampOf(const struct stat &info)
{
    NoteFileStamp stamp;
    stamp.size = qint64(info.st_size);
    stamp.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.changedNs = qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    stamp.inode = quint64(info.st_ino);
    stamp.device = quint64(info.st_dev);
    return stamp;
}

class FileHandle
{
public:
    explicit FileHandle(int fd) : m_fd(fd) {}
    ~FileHandle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;
    [[nodiscard]] int fd() const { return m_fd; }

private:
    int m_fd;
};

// One worker's reading of note files: a buffer of one window, reused for every file.
//
// How it works: the file is read window by window and each window goes through the byte filter,
// which rules out almost every file that does not hold the query. A file that may hold it and
// fits in one window is parsed from the buffer; a bigger one is read again from its start
// through the streaming scanner. So no file costs more memory than one window, and only files
// that pass the filter are parsed or decoded.
class NoteFileReader
{
public:
    NoteFileReader(const SearchTextMatcher &matcher, const NoteByteFilter &filter, const NoteFileLimits &limits,
                   const std::atomic_bool *cancel)
        : m_matcher(matcher)
        , m_filter(filter)
        , m_window(qMax(limits.windowBytes, 2 * filter.overlap() + 1))
        , m_cancel(cancel)
    {
    }

    // The file `name` in the folder open as `folder` (AT_FDCWD: `name` is the whole path), whose
    // whole path is `path`. `confineTo`: when the file is a link, it is followed only when it
    // stays inside that folder. `stamp`, when given, receives the stamp of the file that was read.
    NoteFileMatch test(int folder, const char *name, const QString &path, const QString &confineTo,
                       NoteFileStamp *stamp = nullptr)
    {
        int fd = ::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0 && errno == ELOOP && (confineTo.isEmpty() || isSameOrInside(path, confineTo)))
            fd = ::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return NoteFileMatch::Unreadable;
        const FileHandle file(fd);
        struct stat info;
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
            return NoteFileMatch::Unreadable; // a FIFO or a device would block or never end
        if (stamp)
            *stamp = stampOf(info);
        // A window as big as the file, within the limits (a file that grows meanwhile is simply
        // read in more windows).
        const qsizetype fitting = (qsizetype(info.st_size) / 4096 + 1) * 4096;
        const qsizetype window = qBound(2 * m_filter.overlap() + 1, fitting, m_window);
        char *buffer = reserve(window);

        NoteByteFilter::Progress progress;
        qsizetype kept = 0;
        bool firstWindow = true;
        for (;;) {
            const qsizetype got =
                readFull(fd, buffer + kept, window - kept, firstWindow ? qsizetype(info.st_size) : -1);
            if (got < 0)
                return NoteFileMatch::Unreadable;
            const qsizetype size = kept + got;
            const bool atEnd = size < window;
            if (m_filter.mayMatch(buffer, size, atEnd, progress)) {
                if (firstWindow && atEnd)
                    return parseWhole(QByteArray::fromRawData(buffer, size));
                return scanWhole(fd, window);
            }
            if (atEnd || cancelled())
                return NoteFileMatch::NoMatch;
            kept = qMin(m_filter.overlap(), size);
            std::memmove(buffer, buffer + size - kept, size_t(kept));
            NoteByteFilter::advance(progress, size, kept);
            firstWindow = false;
        }
    }

private:
    bool cancelled() const { return m_cancel && m_cancel->load(std::memory_order_relaxed); }

    // The buffer, at least `size` bytes; it grows up to one window and is kept for the next file.
    char *reserve(qsizetype size)
    {
        if (m_capacity < size) {
            m_buffer.reset(new char[size_t(size)]); // not zeroed: only what was read is looked at
            m_capacity = size;
        }
        return m_buffer.get();
    }

    NoteFileMatch parseWhole(const QByteArray &bytes) const
    {
        const std::optional<QJsonObject> obj = parseNoteFile(bytes);
        if (!obj)
            return NoteFileMatch::Malformed;
        // Each field's text is lower-cased as a temporary, as the scanner takes it.
        const bool found = m_matcher.matches(storedText(obj->value(QLatin1String("content"))), true)
            || m_matcher.matches(storedText(obj->value(QLatin1String("mindMapContent"))), true)
            || m_matcher.matches(storedText(obj->value(QLatin1String("flowChartContent"))), true);
        return found ? NoteFileMatch::Match : NoteFileMatch::NoMatch;
    }

    NoteFileMatch scanWhole(int fd, qsizetype window)
    {
        if (::lseek(fd, 0, SEEK_SET) != 0)
            return NoteFileMatch::Unreadable;
        NoteFileScanner scanner(m_matcher);
        for (;;) {
            const qsizetype got = readFull(fd, m_buffer.get(), window);
            if (got < 0)
                return NoteFileMatch::Unreadable;
            if (got == 0 || !scanner.feed(m_buffer.get(), got))
                break;
            if (cancelled())
                return NoteFileMatch::NoMatch;
        }
        switch (scanner.finish()) {
        case NoteFileScanner::Result::Match:
            return NoteFileMatch::Match;
        case NoteFileScanner::Result::NoMatch:
            return NoteFileMatch::NoMatch;
        case NoteFileScanner::Result::Malformed:
            break;
        }
        return NoteFileMatch::Malformed;
    }

    const SearchTextMatcher &m_matcher;
    const NoteByteFilter &m_filter;
    const qsizetype m_window;
    const std::atomic_bool *m_cancel;
    std::unique_ptr<char[]> m_buffer;
    qsizetype m_capacity = 0;
};

int threadCount(int requested, qsizetype items)
{
    int count = requested > 0 ? requested : QThread::idealThreadCount();
    count = qMin(count, kMaxThreads);
    return int(qBound<qsizetype>(1, qsizetype(count), qMax<qsizetype>(1, items)));
}

// Runs `test(i, reader)` for i in [0, n) over `threads` threads, each with a reader of its own.
// Returns one flag per index; `skipped` counts the files that could not be read or parsed.
QList<bool> parallelMatch(qsizetype n, int threads, const SearchTextMatcher &matcher, const NoteFileLimits &limits,
                          const std::atomic_bool *cancel,
                          const std::function<NoteFileMatch(qsizetype, NoteFileReader &)> &test, int *skipped)
{
    const NoteByteFilter filter(matcher.query());
    std::vector<char> hits(size_t(n), 0);
    std::atomic<qsizetype> next{0};
    std::atomic<int> unreadable{0};
    auto work = [&] {
        NoteFileReader reader(matcher, filter, limits, cancel);
        for (;;) {
            if (cancel && cancel->load(std::memory_order_relaxed))
                return;
            const qsizetype i = next.fetch_add(1);
            if (i >= n)
                return;
            const NoteFileMatch result = test(i, reader);
            hits[size_t(i)] = result == NoteFileMatch::Match ? 1 : 0;
            if (result == NoteFileMatch::Unreadable || result == NoteFileMatch::Malformed)
                unreadable.fetch_add(1, std::memory_order_relaxed);
        }
    };
    const int count = threadCount(threads, n);
    std::vector<std::thread> pool;
    for (int t = 1; t < count; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread &t : pool)
        t.join();

    if (skipped)
        *skipped = unreadable.load();
    QList<bool> out;
    out.reserve(n);
    for (char h : hits)
        out.append(h != 0);
    return out;
}

} // namespace

NoteFileMatch matchNoteFile(const QString &path, const QString &lowerQuery, const NoteFileLimits &limits)
{
    const SearchTextMatcher matcher(lowerQuery);
    const NoteByteFilter filter(lowerQuery);
    NoteFileReader reader(matcher, filter, limits, nullptr);
    return reader.test(AT_FDCWD, QFile::encodeName(path).constData(), path, QString());
}

bool noteFileContentMatches(const QString &path, const QString &lowerQuery)
{
    return matchNoteFile(path, lowerQuery) == NoteFileMatch::Match;
}

QList<bool> scanNoteFiles(const QStringList &paths, const QString &lowerQuery, const std::atomic_bool *cancel,
                          int threads, const QString &confineTo)
{
    const SearchTextMatcher matcher(lowerQuery);
    return parallelMatch(paths.size(), threads, matcher, NoteFileLimits{}, cancel,
                         [&](qsizetype i, NoteFileReader &reader) {
                             const QString &path = paths.at(i);
                             if (!confineTo.isEmpty() && !isSameOrInside(path, confineTo))
                                 return NoteFileMatch::Unreadable;
                             return reader.test(AT_FDCWD, QFile::encodeName(path).constData(), path, confineTo);
                         },
                         nullptr);
}

SearchOutcome matchCandidates(const QList<SearchCandidate> &candidates, const SearchOptions &options,
                              const std::atomic_bool *cancel)
{
    const SearchTextMatcher matcher(options.lowerQuery);
    const SearchMemory *previous = options.previous.get();
    if (previous
        && (options.isTag || previous->entityFolder != options.entityFolder
            || !options.lowerQuery.contains(previous->lowerQuery)))
        previous = nullptr;

    // Per candidate: its file holds no match, as it was when read (or as the earlier search saw it).
    const qsizetype n = candidates.size();
    std::vector<char> ruledOut(static_cast<size_t>(n), 0);
    std::vector<NoteFileStamp> stamps(static_cast<size_t>(n));
    std::vector<char> decided(static_cast<size_t>(n), 0);
    std::atomic<int> filesRead{0};
    std::atomic<int> indexMisses{0};
    using SearchMemoryHash = QHash<QString, NoteFileStamp>;
    using IndexHash = QHash<QString, NoteContentSummary>;
    const NoteContentIndex *index = options.index.get();
    if (index && index->entityFolder != options.entityFolder)
        index = nullptr;
    // Files are opened relative to their folder, which is looked up once.
    const FileHandle folder(options.entityFolder.isEmpty()
                                ? -1
                                : ::open(QFile::encodeName(options.entityFolder).constData(),
                                         O_RDONLY | O_CLOEXEC | O_DIRECTORY));

    SearchOutcome outcome;
    outcome.matched = parallelMatch(
        n, options.threads, matcher, options.limits, cancel,
        [&](qsizetype i, NoteFileReader &reader) {
            decided[size_t(i)] = 1;
            const SearchCandidate &c = candidates.at(i);
            switch (matchIndexFields(c.tags, c.title, c.summary, matcher, options.isTag)) {
            case IndexMatch::Match:
                return NoteFileMatch::Match;
            case IndexMatch::NoMatch:
                return NoteFileMatch::NoMatch;
            case IndexMatch::NeedContent:
                break;
            }
            if (c.content) {
                return matchContentFields(*c.content, c.mindMapContent, c.flowChartContent, matcher)
                           ? NoteFileMatch::Match
                           : NoteFileMatch::NoMatch;
            }
            if (options.entityFolder.isEmpty() || !isUuidShaped(c.id))
                return NoteFileMatch::NoMatch;
            if (folder.fd() < 0)
                return NoteFileMatch::Unreadable;
            const QByteArray name = c.id.toLatin1() + ".json"; // UUID-shaped: plain ASCII
            const auto known = previous ? previous->ruledOut.constFind(c.id) : SearchMemoryHash::const_iterator();
            const bool isKnown = previous && known != previous->ruledOut.constEnd();
            const auto summary = index ? index->notes.constFind(c.id) : IndexHash::const_iterator();
            const bool isSummarised = index && summary != index->notes.constEnd();
            bool miss = index != nullptr;
            if (isKnown || isSummarised) {
                struct stat info;
                if (::fstatat(folder.fd(), name.constData(), &info, 0) == 0 && S_ISREG(info.st_mode)) {
                    const NoteFileStamp now = stampOf(info);
                    if (isKnown && now == *known) {
                        ruledOut[size_t(i)] = 1;
                        stamps[size_t(i)] = now;
                        return NoteFileMatch::NoMatch;
                    }
                    if (isSummarised && now == summary->stamp) {
                        miss = false;
                        switch (answerFromSummary(*summary, options.lowerQuery)) {
                        case SummaryAnswer::Match:
                            return NoteFileMatch::Match;
                        case SummaryAnswer::NoMatch:
                            ruledOut[size_t(i)] = 1;
                            stamps[size_t(i)] = now;
                            return NoteFileMatch::NoMatch;
                        case SummaryAnswer::ReadFile:
                            break;
                        }
                    }
                }
            }
            if (miss)
                indexMisses.fetch_add(1, std::memory_order_relaxed);
            NoteFileStamp stamp;
            const QString path = options.entityFolder + QLatin1Char('/') + c.id + QStringLiteral(".json");
            const NoteFileMatch result = reader.test(folder.fd(), name.constData(), path, options.entityFolder, &stamp);
            filesRead.fetch_add(1, std::memory_order_relaxed);
            // A read cut short by the cancel proves nothing.
            if (result == NoteFileMatch::NoMatch && stamp.size >= 0 && !(cancel && cancel->load())) {
                ruledOut[size_t(i)] = 1;
                stamps[size_t(i)] = stamp;
            }
            return result;
        },
        &outcome.skippedFiles);
    outcome.filesRead = filesRead.load();
    outcome.indexMisses = indexMisses.load();

    // What was learnt, also by a cancelled search: its own reads, and for the notes it did not
    // get to, what the earlier search knew (valid for this query too, which contains its query).
    if (!options.isTag) {
        outcome.memory = std::make_shared<SearchMemory>();
        outcome.memory->lowerQuery = options.lowerQuery;
        outcome.memory->entityFolder = options.entityFolder;
        outcome.memory->ruledOut.reserve(n);
        for (qsizetype i = 0; i < n; ++i) {
            const QString &id = candidates.at(i).id;
            if (ruledOut[size_t(i)]) {
                outcome.memory->ruledOut.insert(id, stamps[size_t(i)]);
            } else if (!decided[size_t(i)] && previous) {
                const auto known = previous->ruledOut.constFind(id);
                if (known != previous->ruledOut.constEnd())
                    outcome.memory->ruledOut.insert(id, *known);
            }
        }
    }
    return outcome;
}

// ---------------------------------------------------------------------------------------------
// The content index
//
// Each summary holds the units of the lower-cased texts (ASCII exactly, the rest hashed) and the
// pairs of units that follow each other within one text (hashed). A text is lower-cased code point
// by code point as the matcher does it; a text with a lone surrogate is not summarised, since
// lower-casing treats those by their place in the text.
// ---------------------------------------------------------------------------------------------

namespace {

int summaryUnitBit(char16_t unit)
{
    return int((quint32(unit) * 2654435761u) >> 22); // 0 to 1023
}

int summaryPairBit(char16_t first, char16_t second)
{
    return int(((quint32(first) << 16 | second) * 2654435761u) >> 21); // 0 to 2047
}

bool summaryHasUnit(const NoteContentSummary &s, char16_t unit)
{
    if (unit < 0x80)
        return s.ascii[unit >> 6] >> (unit & 63) & 1;
    const int bit = summaryUnitBit(unit);
    return s.others[size_t(bit >> 6)] >> (bit & 63) & 1;
}

bool summaryHasPair(const NoteContentSummary &s, char16_t first, char16_t second)
{
    const int bit = summaryPairBit(first, second);
    return s.pairs[size_t(bit >> 6)] >> (bit & 63) & 1;
}

class SummaryBuilder
{
public:
    explicit SummaryBuilder(NoteContentSummary &summary) : m_s(summary) {}

    // Adds one text; false when it holds a lone surrogate.
    bool addText(const QString &text)
    {
        m_hasPrevious = false;
        const auto *p = reinterpret_cast<const char16_t *>(text.utf16());
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = p[i];
            if (c < 0x80) {
                put(SearchTextMatcher::asciiLower(static_cast<unsigned char>(c)));
                continue;
            }
            char32_t codePoint = c;
            if (QChar::isHighSurrogate(c)) {
                if (i + 1 >= n || !QChar::isLowSurrogate(p[i + 1]))
                    return false;
                codePoint = QChar::surrogateToUcs4(c, p[i + 1]);
                ++i;
            } else if (QChar::isLowSurrogate(c)) {
                return false;
            }
            char16_t lower[3];
            const int count = SearchTextMatcher::lowerCodePoint(codePoint, lower);
            for (int k = 0; k < count; ++k)
                put(lower[k]);
        }
        return true;
    }

private:
    void put(char16_t unit)
    {
        if (unit < 0x80) {
            m_s.ascii[unit >> 6] |= quint64(1) << (unit & 63);
        } else {
            const int bit = summaryUnitBit(unit);
            m_s.others[size_t(bit >> 6)] |= quint64(1) << (bit & 63);
        }
        if (m_hasPrevious) {
            const int bit = summaryPairBit(m_previous, unit);
            m_s.pairs[size_t(bit >> 6)] |= quint64(1) << (bit & 63);
        }
        m_previous = unit;
        m_hasPrevious = true;
    }

    NoteContentSummary &m_s;
    char16_t m_previous = 0;
    bool m_hasPrevious = false;
};

// A summary read from the file `name` in `folder`, stamped with the file as read; none when the
// file changed while it was read or cannot be read at all.
std::optional<NoteContentSummary> summarizeNoteFile(int folder, const char *name, const NoteFileStamp &seen,
                                                    qint64 maxFileBytes)
{
    NoteContentSummary unusable;
    unusable.stamp = seen;
    if (seen.size > maxFileBytes)
        return unusable; // searched by reading it
    const int fd = ::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return errno == ELOOP ? std::optional<NoteContentSummary>(unusable) : std::nullopt;
    const FileHandle file(fd);
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || qint64(info.st_size) > maxFileBytes)
        return std::nullopt;
    const NoteFileStamp stamp = stampOf(info);
    QByteArray bytes(qsizetype(info.st_size), Qt::Uninitialized);
    const qsizetype got = readFull(fd, bytes.data(), bytes.size());
    if (got != bytes.size())
        return std::nullopt;
    char extra;
    if (readFull(fd, &extra, 1) != 0) // it grew meanwhile
        return std::nullopt;
    if (::fstat(fd, &info) != 0 || !(stampOf(info) == stamp))
        return std::nullopt;
    NoteContentSummary summary = summarizeNoteBytes(bytes);
    summary.stamp = stamp;
    return summary;
}

} // namespace

SummaryAnswer answerFromSummary(const NoteContentSummary &summary, const QString &lowerQuery)
{
    if (!summary.usable || lowerQuery.isEmpty())
        return SummaryAnswer::ReadFile;
    const auto *q = reinterpret_cast<const char16_t *>(lowerQuery.utf16());
    const qsizetype n = lowerQuery.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (!summaryHasUnit(summary, q[i]))
            return SummaryAnswer::NoMatch;
    }
    for (qsizetype i = 0; i + 1 < n; ++i) {
        if (!summaryHasPair(summary, q[i], q[i + 1]))
            return SummaryAnswer::NoMatch;
    }
    if (n == 1 && q[0] < 0x80)
        return SummaryAnswer::Match;
    return SummaryAnswer::ReadFile;
}

NoteContentSummary summarizeNoteBytes(const QByteArray &bytes)
{
    NoteContentSummary summary;
    const std::optional<QJsonObject> obj = parseNoteFile(bytes);
    if (!obj)
        return summary;
    SummaryBuilder builder(summary);
    summary.usable = builder.addText(storedText(obj->value(QLatin1String("content"))))
        && builder.addText(storedText(obj->value(QLatin1String("mindMapContent"))))
        && builder.addText(storedText(obj->value(QLatin1String("flowChartContent"))));
    if (!summary.usable)
        summary = NoteContentSummary{};
    return summary;
}

std::shared_ptr<NoteContentIndex> refreshContentIndex(const QStringList &ids,
                                                      const std::shared_ptr<const NoteContentIndex> &old,
                                                      const ContentIndexOptions &options,
                                                      const std::atomic_bool *cancel)
{
    auto index = std::make_shared<NoteContentIndex>();
    index->entityFolder = options.entityFolder;
    if (options.entityFolder.isEmpty())
        return index;
    const NoteContentIndex *before = old && old->entityFolder == options.entityFolder ? old.get() : nullptr;
    const FileHandle folder(::open(QFile::encodeName(options.entityFolder).constData(),
                                   O_RDONLY | O_CLOEXEC | O_DIRECTORY));
    if (folder.fd() < 0)
        return index;

    const qsizetype n = ids.size();
    std::vector<std::optional<NoteContentSummary>> found(static_cast<size_t>(n));
    std::atomic<qsizetype> next{0};
    auto work = [&] {
        if (options.lowPriority)
            (void)::setpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)), 10);
        for (;;) {
            if (cancel && cancel->load(std::memory_order_relaxed))
                return;
            const qsizetype i = next.fetch_add(1);
            if (i >= n)
                return;
            const QString &id = ids.at(i);
            if (!isUuidShaped(id))
                continue;
            const QByteArray name = id.toLatin1() + ".json";
            struct stat info;
            if (::fstatat(folder.fd(), name.constData(), &info, 0) != 0 || !S_ISREG(info.st_mode))
                continue;
            const NoteFileStamp stamp = stampOf(info);
            if (before) {
                const auto known = before->notes.constFind(id);
                if (known != before->notes.constEnd() && known->stamp == stamp) {
                    found[size_t(i)] = *known;
                    continue;
                }
            }
            found[size_t(i)] = summarizeNoteFile(folder.fd(), name.constData(), stamp, options.maxFileBytes);
        }
    };
    // New threads only: the lower priority stays with them.
    std::vector<std::thread> pool;
    for (int t = 0; t < qBound(1, options.threads, kMaxThreads); ++t)
        pool.emplace_back(work);
    for (std::thread &t : pool)
        t.join();

    index->notes.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        if (found[size_t(i)])
            index->notes.insert(ids.at(i), *found[size_t(i)]);
    }
    return index;
}
